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

// A save made as root into a user's settings must leave the file theirs, as it was.
int conservarDuenoYModo(int fd, const struct stat& previo) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_uid != previo.st_uid || st.st_gid != previo.st_gid) {
    // Only root may give a file away; anyone else can at most keep the group, and replacing a file
    // of someone else's, as any editor does, makes it theirs as before.
    if (::fchown(fd, previo.st_uid, previo.st_gid) != 0 && errno != EPERM) return errno;
  }
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(fd, previo.st_mode & 07777) != 0) return errno;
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

int darAlDuenoDeLaCarpeta(int fd, const std::string& carpeta) {
  if (::geteuid() != 0) return 0;
  struct stat c {};
  if (::stat(carpeta.c_str(), &c) != 0 || c.st_uid == 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_uid == c.st_uid && st.st_gid == c.st_gid) return 0;
  return ::fchown(fd, c.st_uid, c.st_gid) == 0 ? 0 : errno;
}

int crearCarpetas(const std::string& ruta, mode_t modo) {
  if (ruta.empty()) return ENOENT;
  struct stat st {};
  if (::stat(ruta.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  auto padre = carpetaDe(ruta);
  if (padre != ruta && padre != "." && padre != "/") {
    if (int e = crearCarpetas(padre, modo)) return e;
  }
  if (::mkdir(ruta.c_str(), modo) != 0) return errno == EEXIST ? 0 : errno;
  int fd = ::open(ruta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = darAlDuenoDeLaCarpeta(fd, padre);
  ::close(fd);
  return error;
}

int escribirArchivoAtomico(const std::string& ruta, std::string_view contenido, mode_t modo) {
  static std::atomic<unsigned> contador{0};
  auto carpeta = carpetaDe(ruta);
  struct stat previo {};
  bool reemplaza = ::stat(ruta.c_str(), &previo) == 0 && S_ISREG(previo.st_mode);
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
  if (!error)
    error = reemplaza ? conservarDuenoYModo(fd, previo) : darAlDuenoDeLaCarpeta(fd, carpeta);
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
