#include "backends/posix/archivo_atomico.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>

#include "backends/posix/rutas_xdg.h"

namespace tramola::posix {
namespace {

struct Dueno {
  uid_t uid;
  gid_t gid;
};

struct Camino {
  std::optional<Dueno> ajeno;  // none: only root controls the way
  int error = 0;
};

// Walks `ruta` as the kernel would, one name at a time from "/", following every link itself, and
// stops at the first folder or link on the way not owned by root: whoever owns a folder can put a
// link of their choosing anywhere beyond it, and a link root did not make was planted. The owner
// of the file at the end only decides what it holds. A missing name ends the walk: what is
// created there goes into the last folder seen.
Camino primerDuenoAjeno(const std::string& ruta) {
  // As many links as the kernel follows in one path; past them it refuses the path as well.
  constexpr int kMaximoEnlaces = 40;
  std::string absoluta = ruta;
  if (!ruta.starts_with('/')) {
    char* actual = ::getcwd(nullptr, 0);
    if (!actual) return {std::nullopt, errno};
    absoluta = std::string(actual) + "/" + ruta;
    std::free(actual);
  }
  std::deque<std::string> nombres;
  auto anteponer = [&nombres](const std::string& r) {
    std::deque<std::string> partes;
    for (std::size_t i = 0; i < r.size();) {
      auto fin = r.find('/', i);
      if (fin == std::string::npos) fin = r.size();
      if (fin > i) partes.push_back(r.substr(i, fin - i));
      i = fin + 1;
    }
    nombres.insert(nombres.begin(), partes.begin(), partes.end());
  };
  anteponer(absoluta);
  std::string actual = "/";
  int enlaces = 0;
  for (;;) {
    struct stat st {};
    if (::lstat(actual.c_str(), &st) != 0) return {};
    if (st.st_uid != 0 && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
      return {Dueno{st.st_uid, st.st_gid}};
    }
    if (S_ISLNK(st.st_mode)) {
      if (++enlaces > kMaximoEnlaces) return {};
      std::string destino(PATH_MAX, '\0');
      ssize_t n = ::readlink(actual.c_str(), destino.data(), destino.size());
      if (n < 0 || static_cast<std::size_t>(n) >= destino.size()) return {};
      destino.resize(static_cast<std::size_t>(n));
      actual = destino.starts_with('/') ? "/" : carpetaDe(actual);
      anteponer(destino);
      continue;
    }
    if (nombres.empty()) return {};
    auto nombre = std::move(nombres.front());
    nombres.pop_front();
    if (nombre == ".") continue;
    // `actual` holds no link, so its parent is what ".." names.
    if (nombre == "..") {
      actual = carpetaDe(actual);
      continue;
    }
    actual = (actual == "/" ? "" : actual) + "/" + nombre;
  }
}

struct Identidad {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> grupos;
};

// The user's group and groups from the user database. A uid it does not know gets the group of
// what it owns and no other, unless that is root's (a folder root made and gave away by its uid
// alone): then the group that stands for no one.
Identidad identidadDe(const Dueno& d) {
  constexpr gid_t kGrupoDeNadie = 65534;
  Identidad id{d.uid, d.gid == 0 ? kGrupoDeNadie : d.gid, {}};
  long tam = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(tam > 0 ? static_cast<std::size_t>(tam) : 16384);
  passwd pw{};
  passwd* res = nullptr;
  if (::getpwuid_r(d.uid, &pw, buf.data(), buf.size(), &res) != 0 || !res) return id;
  id.gid = pw.pw_gid;
  int n = 32;
  for (int intento = 0; intento < 4; ++intento) {
    id.grupos.resize(static_cast<std::size_t>(n));
    int pedidos = n;
    if (::getgrouplist(pw.pw_name, pw.pw_gid, id.grupos.data(), &n) >= 0) break;
    if (n <= pedidos) n = pedidos * 2;
  }
  id.grupos.resize(static_cast<std::size_t>(n));
  return id;
}

// The C library's setgroups changes every thread of the process; the system call itself changes
// only the calling thread, which is what a switch of one thread's rights needs.
int gruposDelHilo(const std::vector<gid_t>& grupos) {
#ifdef SYS_setgroups32
  long r = ::syscall(SYS_setgroups32, grupos.size(), grupos.data());
#else
  long r = ::syscall(SYS_setgroups, grupos.size(), grupos.data());
#endif
  return r == 0 ? 0 : errno;
}

gid_t grupoDeLosArchivos() {
  return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)));
}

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

// A save must leave the file as its owner had it.
int conservarDuenoYModo(int fd, const struct stat& previo) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_uid != previo.st_uid || st.st_gid != previo.st_gid) {
    // Only root may give a file away, and a user only to a group of theirs; replacing someone
    // else's file, as any editor does, makes it the writer's.
    if (::fchown(fd, previo.st_uid, previo.st_gid) != 0 && errno != EPERM) return errno;
  }
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(fd, previo.st_mode & 07777) != 0) return errno;
  return 0;
}

int crearCarpetasDesde(const std::string& ruta, mode_t modo) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  auto padre = carpetaDe(ruta);
  if (padre != ruta && padre != "." && padre != "/") {
    if (int e = crearCarpetasDesde(padre, modo)) return e;
  }
  if (::mkdir(ruta.c_str(), modo) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace

uid_t usuarioDeLosArchivos() {
  // An id that is no one's changes nothing and answers the current one.
  return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

DerechosDelDueno::DerechosDelDueno(const std::string& ruta) {
  if (::geteuid() != 0 || usuarioDeLosArchivos() != 0) return;
  auto camino = primerDuenoAjeno(ruta);
  if (camino.error) {
    error_ = camino.error;
    return;
  }
  if (!camino.ajeno) return;
  auto id = identidadDe(*camino.ajeno);
  uid_ = id.uid;
  int n = ::getgroups(0, nullptr);
  if (n >= 0) {
    gruposAntes_.resize(static_cast<std::size_t>(n));
    n = ::getgroups(n, gruposAntes_.data());
  }
  if (n < 0) {
    error_ = errno;
    return;
  }
  gruposAntes_.resize(static_cast<std::size_t>(n));
  grupoAntes_ = grupoDeLosArchivos();
  if (int e = gruposDelHilo(id.grupos)) {
    error_ = e;
    return;
  }
  activo_ = true;
  // The user last: giving up root's file system rights leaves the right to switch back.
  ::setfsgid(id.gid);
  ::setfsuid(id.uid);
  if (grupoDeLosArchivos() != id.gid || usuarioDeLosArchivos() != id.uid) {
    error_ = EPERM;
    restaurar();
  }
}

DerechosDelDueno::~DerechosDelDueno() {
  restaurar();
}

void DerechosDelDueno::restaurar() {
  if (!activo_) return;
  activo_ = false;
  ::setfsuid(0);
  ::setfsgid(grupoAntes_);
  // Root's own rights were never given up, so this cannot fail; a thread left with the wrong ones
  // must not go on.
  if (usuarioDeLosArchivos() != 0 || grupoDeLosArchivos() != grupoAntes_ ||
      gruposDelHilo(gruposAntes_) != 0) {
    std::abort();
  }
}

std::string DerechosDelDueno::motivo() const {
  if (!error_) return {};
  if (uid_ == 0) return std::strerror(error_);
  return "no se pudo actuar con los permisos del usuario " + std::to_string(uid_) + ", dueño de " +
         "la carpeta (" + std::strerror(error_) + ")";
}

CarpetaAbierta::CarpetaAbierta(const std::string& ruta) {
  fd_ = ::open(ruta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) error_ = errno;
}

CarpetaAbierta::~CarpetaAbierta() {
  if (fd_ >= 0) ::close(fd_);
}

int crearCarpetas(const std::string& ruta, mode_t modo) {
  if (ruta.empty()) return ENOENT;
  DerechosDelDueno derechos(ruta);
  if (derechos.error()) return derechos.error();
  return crearCarpetasDesde(ruta, modo);
}

int escribirArchivoAtomico(const std::string& ruta, std::string_view contenido, mode_t modo) {
  static std::atomic<unsigned> contador{0};
  DerechosDelDueno derechos(ruta);
  if (derechos.error()) return derechos.error();
  CarpetaAbierta carpeta(carpetaDe(ruta));
  if (carpeta.error()) return carpeta.error();
  const auto nombre = nombreDe(ruta);
  struct stat previo {};
  bool reemplaza = ::fstatat(carpeta.fd(), nombre.c_str(), &previo, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISREG(previo.st_mode);
  auto base = "." + nombre + ".tmp-" + std::to_string(::getpid()) + "-";
  std::string temporal;
  int fd = -1;
  for (int intento = 0; intento < 100 && fd < 0; ++intento) {
    temporal = base + std::to_string(contador.fetch_add(1));
    fd = ::openat(carpeta.fd(), temporal.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  int error = escribirTodo(fd, contenido);
  if (!error && reemplaza) error = conservarDuenoYModo(fd, previo);
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
  if (!error && ::renameat(carpeta.fd(), temporal.c_str(), carpeta.fd(), nombre.c_str()) != 0) {
    error = errno;
  }
  if (error) {
    ::unlinkat(carpeta.fd(), temporal.c_str(), 0);
    return error;
  }
  // Some file systems refuse fsync on a folder; the rename is done either way.
  ::fsync(carpeta.fd());
  return 0;
}

}  // namespace tramola::posix
