/*
 * Decides whether this process can read touchpads and, where required, write the uinput node.
 * PermisoLinux::leer() gathers the facts into a LecturaPermiso: it starts the source, applies
 * pending plug changes, probes each node and adds the group and session facts. permisoConcedido()
 * then judges that snapshot without touching the system. The free functions put single questions
 * to logind and to the user and group databases.
 */
#include "backends/linux/evdev/permiso_linux.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace tramola::linux_ {

// One readable touchpad is enough: 2 present with 1 readable grants, 1 present with 0 readable
// refuses even if the group is held.
bool permisoConcedido(const LecturaPermiso& l) {
  if (l.pideUinput && !l.uinputEscribible) return false;
  if (l.touchpads > 0) return l.legibles > 0;
  return l.grupoInput || l.sesionConRegla;
}

bool enSesionLocalActiva() {
  char* sesion = nullptr;
  // A program started by the user's service manager is in no session: the user's graphical one
  // is what counts then.
  if (sd_pid_get_session(0, &sesion) < 0 && sd_uid_get_display(::getuid(), &sesion) < 0) {
    return false;
  }
  char* asiento = nullptr;
  // These calls return a negative errno on failure, so comparing with > 0 and == 0 makes a failed
  // query count as not active or not local. asiento stays null if an earlier test fails, which
  // free() accepts.
  const bool activa = sd_session_is_active(sesion) > 0 && sd_session_is_remote(sesion) == 0 &&
                      sd_session_get_seat(sesion, &asiento) >= 0;
  std::free(asiento);
  std::free(sesion);
  return activa;
}

PermisoLinux::PermisoLinux(std::unique_ptr<FuenteTouchpads> fuente, Opciones opciones)
    : fuente_(std::move(fuente)), opciones_(std::move(opciones)) {}

LecturaPermiso PermisoLinux::leer() {
  LecturaPermiso l;
  // A failed start is tried again at the next check; until one succeeds, the touchpad count stays
  // 0.
  if (!iniciada_) {
    std::string error;
    iniciada_ = fuente_->iniciar(error);
  }
  if (iniciada_) {
    // Plugged or unplugged since the last check: the source's list is brought up to date first.
    if (int fd = fuente_->descriptorCambios(); fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      // The zero timeout keeps the check from blocking when no change is waiting.
      if (::poll(&p, 1, 0) > 0) fuente_->atenderCambios();
    }
    for (const auto& t : fuente_->presentes()) {
      ++l.touchpads;
      // access() honours the ACLs logind sets, and opens nothing.
      if (::access(t.ruta.c_str(), R_OK) == 0) ++l.legibles;
    }
  }
  l.grupoInput = ::geteuid() == 0 || procesoEnGrupo("input");
  const bool regla = std::any_of(opciones_.carpetasReglas.begin(), opciones_.carpetasReglas.end(),
                                 [](const std::string& c) {
                                   return ::access((c + "/" + kReglaTouchpads).c_str(), R_OK) == 0;
                                 });
  if (regla) {
    l.sesionConRegla =
        opciones_.enSesionLocalActiva ? opciones_.enSesionLocalActiva() : enSesionLocalActiva();
  }
  l.pideUinput = opciones_.pideUinput;
  if (l.pideUinput) l.uinputEscribible = ::access(opciones_.rutaUinput.c_str(), W_OK) == 0;
  return l;
}

std::string PermisoLinux::orden() {
  return "sudo usermod -aG input " + nombreUsuario();
}

bool existeGrupo(const std::string& nombre) {
  return ::getgrnam(nombre.c_str()) != nullptr;
}

bool procesoEnGrupo(const std::string& nombre) {
  group* g = ::getgrnam(nombre.c_str());
  if (!g) return false;
  // Tested apart because getgroups() may leave out the effective group.
  if (::getegid() == g->gr_gid) return true;
  // With size 0 it only returns the count, which sizes the buffer for the second call.
  int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> grupos(static_cast<std::size_t>(n));
  n = ::getgroups(n, grupos.data());
  if (n <= 0) return false;
  grupos.resize(static_cast<std::size_t>(n));
  return std::find(grupos.begin(), grupos.end(), g->gr_gid) != grupos.end();
}

bool usuarioEnGrupo(const std::string& usuario, const std::string& nombre) {
  group* g = ::getgrnam(nombre.c_str());
  if (!g) return false;
  gid_t gid = g->gr_gid;
  for (char** m = g->gr_mem; m && *m; ++m) {
    if (usuario == *m) return true;
  }
  // A user's primary group is normally recorded in the passwd entry and not in the member list.
  passwd* p = ::getpwnam(usuario.c_str());
  return p && p->pw_gid == gid;
}

std::string nombreUsuario() {
  passwd* p = ::getpwuid(::getuid());
  // The fallback is left for the shell to expand when the command from orden() is run.
  return p && p->pw_name && *p->pw_name ? p->pw_name : "$USER";
}

}  // namespace tramola::linux_
