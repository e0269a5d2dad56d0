/*
 * Joins the newline to the text before writing, so a line normally leaves in one call; the loop
 * resumes after interruptions and partial writes.
 */
#include "backends/posix/registro_stderr.h"

#include <cerrno>
#include <string>

namespace tramola::posix {

void RegistroStderr::escribir(std::string_view linea) {
  std::string s;
  s.reserve(linea.size() + 1);
  s.append(linea);
  s += '\n';
  std::size_t hecho = 0;
  while (hecho < s.size()) {
    ssize_t r = ::write(fd_, s.data() + hecho, s.size() - hecho);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;  // nowhere else to report it
    hecho += static_cast<std::size_t>(r);
  }
}

}  // namespace tramola::posix
