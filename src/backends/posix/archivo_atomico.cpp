#include "backends/posix/archivo_atomico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "backends/posix/rutas_xdg.h"

namespace tramola::posix {
namespace {

int escribirTodo(int fd, std::string_view datos) {
  while (!datos.empty()) {
    ssize_t r = ::write(fd, datos.data(), datos.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    datos.remove_prefix(static_cast<std::size_t>(r));
  }
  return 0;
}

void sincronizarCarpeta(const std::string& carpeta) {
  int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse fsync on a folder; the rename is done either way.
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int crearCarpetas(const std::string& ruta, mode_t modo) {
  if (ruta.empty()) return ENOENT;
  struct stat st {};
  if (::stat(ruta.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  auto padre = carpetaDe(ruta);
  if (padre != ruta && padre != "." && padre != "/") {
    if (int e = crearCarpetas(padre, modo)) return e;
  }
  if (::mkdir(ruta.c_str(), modo) != 0 && errno != EEXIST) return errno;
  return 0;
}

int escribirArchivoAtomico(const std::string& ruta, std::string_view contenido, mode_t modo) {
  static std::atomic<unsigned> contador{0};
  auto carpeta = carpetaDe(ruta);
  auto base = carpeta + "/." + nombreDe(ruta) + ".tmp-" + std::to_string(::getpid()) + "-";
  std::string temporal;
  int fd = -1;
  for (int intento = 0; intento < 100 && fd < 0; ++intento) {
    temporal = base + std::to_string(contador.fetch_add(1));
    fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  int error = escribirTodo(fd, contenido);
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
  if (!error && ::rename(temporal.c_str(), ruta.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporal.c_str());
    return error;
  }
  sincronizarCarpeta(carpeta);
  return 0;
}

}  // namespace tramola::posix
