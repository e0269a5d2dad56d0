#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/servicios_prueba.h"
#include "backends/posix/utiles_posix.h"
#include "main/tramola_prueba.h"

namespace tramola::linux_::prueba {

inline constexpr const char* kSway = "/usr/bin/sway";
inline constexpr const char* kSwaymsg = "/usr/bin/swaymsg";
inline constexpr const char* kSetpriv = "/usr/bin/setpriv";

// A headless sway of its own (1280×800, a bar at the top), run as a user of the test's own when
// the test runs as root, as sway refuses root. Its runtime folder holds its Wayland and IPC
// sockets; stopped (SIGTERM, by pid) with the object.
class SwayPrueba {
 public:
  SwayPrueba() {
    if (!existe(kSway) || !existe(kSwaymsg)) {
      motivo_ = "falta sway (paquete sway)";
      return;
    }
    if (::geteuid() == 0) {
      if (!existe(kSetpriv)) {
        motivo_ = "sway no corre como root y falta setpriv";
        return;
      }
      usuario_ = usuarioPropio();
      como_ = {kSetpriv, "--reuid=" + std::to_string(usuario_->uid),
               "--regid=" + std::to_string(usuario_->gid), "--clear-groups", "--"};
      ::chmod(carpeta_.ruta().c_str(), 0755);
    }
    run_ = carpeta_.ruta() + "/run";
    crearCarpeta(run_);
    const std::string conf = carpeta_.ruta() + "/sway.conf";
    posix::prueba::escribirArchivo(conf,
                                   "output HEADLESS-1 resolution 1280x800 position 0 0\n"
                                   "bar {\n  position top\n  status_command echo prueba\n}\n");
    ::chmod(conf.c_str(), 0644);
    sway_.emplace(comoUsuario({kSway, "-c", conf}),
                  std::vector<std::string>{"XDG_RUNTIME_DIR=" + run_, "HOME=" + run_,
                                           "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                           "WLR_RENDERER=pixman", "WAYLAND_DISPLAY=", "DISPLAY=",
                                           "DBUS_SESSION_BUS_ADDRESS=unix:path=" + run_ + "/no"},
                  false, true);
    if (!esperarQue([&] {
          return !buscar("wayland-", "").empty() && !buscar("sway-ipc.", ".sock").empty();
        })) {
      motivo_ = "sway no arrancó sin pantalla (WLR_BACKENDS=headless)";
      return;
    }
    wayland_ = run_ + "/" + buscar("wayland-", "");
    ipc_ = run_ + "/" + buscar("sway-ipc.", ".sock");
  }

  // Empty when it runs; else why it could not start.
  const std::string& motivo() const { return motivo_; }
  const std::string& wayland() const { return wayland_; }
  const std::string& ipc() const { return ipc_; }
  const std::optional<Usuario>& usuario() const { return usuario_; }
  // What a client of the session has in its environment.
  std::vector<std::string> entorno() const {
    return {"XDG_RUNTIME_DIR=" + run_,
            "HOME=" + run_,
            "WAYLAND_DISPLAY=" + wayland_,
            "SWAYSOCK=" + ipc_,
            "DISPLAY=",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + run_ + "/no"};
  }
  // `argv` run as the session's user.
  std::vector<std::string> comoUsuario(std::vector<std::string> argv) const {
    std::vector<std::string> r = como_;
    r.insert(r.end(), argv.begin(), argv.end());
    return r;
  }
  // What a program of the session writes on its standard output once it ended, within
  // `segundos`; none when it failed or did not end.
  std::optional<std::string> salidaDe(const std::vector<std::string>& argv, double segundos = 20) {
    const std::string archivo = run_ + "/salida";
    std::string orden = "exec";
    for (const auto& a : argv) orden += " '" + a + "'";
    orden += " > '" + archivo + "'";
    ::unlink(archivo.c_str());
    Hijo h(comoUsuario({"/bin/sh", "-c", orden}), entorno(), false, true);
    auto estado = h.esperarFin(segundos);
    if (!estado || *estado != 0) return std::nullopt;
    return posix::prueba::leerArchivo(archivo);
  }
  // sway's answer to `swaymsg -t tipo`.
  std::optional<nlohmann::json> consultar(const std::string& tipo) {
    auto s = salidaDe({kSwaymsg, "-r", "-t", tipo});
    if (!s) return std::nullopt;
    auto j = nlohmann::json::parse(*s, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
  }
  bool ordenar(const std::string& orden) { return salidaDe({kSwaymsg, orden}).has_value(); }
  // A folder the session's user may read and write.
  std::string carpeta() const { return run_; }

 private:
  void crearCarpeta(const std::string& ruta) {
    ::mkdir(ruta.c_str(), 0700);
    if (usuario_) {
      if (::chown(ruta.c_str(), usuario_->uid, usuario_->gid) != 0) motivo_ = "chown " + ruta;
    }
  }
  std::string buscar(const std::string& prefijo, const std::string& fin) const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(run_, ec)) {
      const std::string n = e.path().filename();
      if (n.starts_with(prefijo) && n.ends_with(fin) && !n.ends_with(".lock")) return n;
    }
    return {};
  }

  posix::prueba::CarpetaTemporal carpeta_;
  std::string motivo_, run_, wayland_, ipc_;
  std::vector<std::string> como_;
  std::optional<Usuario> usuario_;
  std::optional<Hijo> sway_;
};

// The process' effective ids those of `u` while the object lives, so that the sockets it opens
// meanwhile are this user's, as they are when the user runs Tramola. Nothing without a user.
class ComoUsuario {
 public:
  explicit ComoUsuario(const std::optional<Usuario>& u) : activo_(u.has_value()) {
    if (activo_ && (::setegid(u->gid) != 0 || ::seteuid(u->uid) != 0)) activo_ = false;
  }
  ~ComoUsuario() {
    if (activo_) {
      if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }
  }
  ComoUsuario(const ComoUsuario&) = delete;
  ComoUsuario& operator=(const ComoUsuario&) = delete;

 private:
  bool activo_;
};

}  // namespace tramola::linux_::prueba
