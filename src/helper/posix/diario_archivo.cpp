#include "helper/posix/diario_archivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tramola::posix {
namespace {

// O_NONBLOCK: a FIFO planted at the path fails to open instead of blocking the helper.
constexpr int kAbrir = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int crear(const std::string& ruta) {
  int fd = ::open(ruta.c_str(), kAbrir | O_CREAT | O_EXCL, 0644);
  // The mode asked for, whatever the umask.
  if (fd >= 0) ::fchmod(fd, 0644);
  return fd;
}

int abrir(const std::string& ruta) {
  int fd = ::open(ruta.c_str(), kAbrir);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = crear(ruta);
  if (fd >= 0 || errno != ENOENT) return fd;
  // The log's own folder (systemd makes it for the service; a helper started by hand makes it
  // itself), one level only: a missing /var/log is not the helper's to make.
  auto barra = ruta.rfind('/');
  if (barra == std::string::npos || barra == 0) return -1;
  std::string carpeta = ruta.substr(0, barra);
  if (::mkdir(carpeta.c_str(), 0755) == 0) {
    ::chmod(carpeta.c_str(), 0755);  // whatever the umask
  } else if (errno != EEXIST) {
    return -1;
  }
  return crear(ruta);
}

}  // namespace

void DiarioArchivo::agregar(std::string_view marca, std::string_view texto) {
  std::string linea;
  linea.reserve(marca.size() + texto.size() + 2);
  linea.append(marca).append(" ").append(texto).append("\n");
  int fd = abrir(ruta_);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::size_t hecho = 0;
    while (hecho < linea.size()) {
      ssize_t r = ::write(fd, linea.data() + hecho, linea.size() - hecho);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      hecho += static_cast<std::size_t>(r);
    }
  }
  ::close(fd);
}

}  // namespace tramola::posix
