#pragma once

// Before Xlib (through servicios_prueba.h), whose macros clash with its names.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/servicios_prueba.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::linux_::prueba {

inline constexpr const char* kKwinWayland = "/usr/bin/kwin_wayland";
inline constexpr const char* kSetpriv = "/usr/bin/setpriv";
inline constexpr const char* kPython3 = "/usr/bin/python3";
inline constexpr const char* kEnv = "/usr/bin/env";

// Takes on a user's ids for the calls made while it lives, and gives back root's after: what a
// test running as root makes in the session (a bus connection, a file) is then that user's.
class ComoUsuario {
 public:
  ComoUsuario(std::optional<uid_t> uid, std::optional<gid_t> gid)
      : activo_(uid && ::geteuid() == 0) {
    if (!activo_) return;
    if (::setegid(*gid) != 0 || ::seteuid(*uid) != 0) activo_ = false;
  }
  ~ComoUsuario() {
    if (!activo_) return;
    [[maybe_unused]] int a = ::seteuid(0);
    [[maybe_unused]] int b = ::setegid(0);
  }
  ComoUsuario(const ComoUsuario&) = delete;
  ComoUsuario& operator=(const ComoUsuario&) = delete;

 private:
  bool activo_;
};

// A headless KWin (kwin_wayland --virtual, 1280×800) with a session bus and a runtime folder of
// its own. Debian's binary carries a file capability that a container may refuse to exec: a copy
// without it runs instead. KWin runs as a plain user: as root, the user nobody, since the bus
// daemon looks up every peer's groups and an id without an account has none to look up.
// `razon()` says why it did not start; stopped by pid with the object.
class KwinPrueba {
 public:
  static constexpr int kAncho = 1280;
  static constexpr int kAlto = 800;

  KwinPrueba() {
    for (const char* p : {kKwinWayland, BusPrivado::kDbusDaemon, kSetpriv}) {
      if (!existe(p)) {
        razon_ = std::string("falta ") + p;
        return;
      }
    }
    if (::geteuid() == 0) {
      const passwd* nadie = ::getpwnam("nobody");
      if (!nadie) {
        razon_ = "no hay un usuario nobody para correr KWin";
        return;
      }
      uid_ = nadie->pw_uid;
      gid_ = nadie->pw_gid;
      como_ = {kSetpriv, "--reuid=" + std::to_string(*uid_), "--regid=" + std::to_string(*gid_),
               "--clear-groups", "--"};
      ::chmod(carpeta_.ruta().c_str(), 0755);
    }
    run_ = carpeta_.ruta() + "/run";
    if (::mkdir(run_.c_str(), 0700) != 0 || (uid_ && ::chown(run_.c_str(), *uid_, *gid_) != 0)) {
      razon_ = "no se pudo crear la carpeta de ejecución";
      return;
    }
    // The daemon's own session rules, letting in any user (KWin's and this test's).
    const std::string conf = carpeta_.ruta() + "/bus.conf";
    posix::prueba::escribirArchivo(
        conf,
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n"
        "<type>session</type>\n<listen>unix:path=" +
            carpeta_.ruta() +
            "/bus</listen>\n<auth>EXTERNAL</auth>\n<policy context=\"default\">\n"
            "<allow user=\"*\"/>\n<allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "<allow eavesdrop=\"true\"/>\n<allow own=\"*\"/>\n</policy>\n</busconfig>\n");
    bus_.emplace(std::vector<std::string>{BusPrivado::kDbusDaemon, "--config-file=" + conf,
                                          "--nofork", "--nopidfile"},
                 std::vector<std::string>{}, false, true);
    direccion_ = "unix:path=" + carpeta_.ruta() + "/bus";
    if (!esperarQue([&] { return ::access((carpeta_.ruta() + "/bus").c_str(), F_OK) == 0; })) {
      razon_ = "no arrancó el bus de sesión";
      return;
    }
    const std::string copia = carpeta_.ruta() + "/kwin_wayland";
    std::error_code ec;
    std::filesystem::copy_file(kKwinWayland, copia, ec);
    if (ec || ::chmod(copia.c_str(), 0755) != 0) {
      razon_ = "no se pudo copiar " + std::string(kKwinWayland);
      return;
    }
    kwin_.emplace(
        comoUsuario({copia, "--virtual", "--socket", kSocket, "--width", std::to_string(kAncho),
                     "--height", std::to_string(kAlto), "--no-lockscreen", "--no-kactivities"},
                    true),
        std::vector<std::string>{}, false, true);
    bool termino = false;
    esperarQue([&] {
      termino = termino || kwin_->esperarFin(0).has_value();
      return termino || ::access(socket().c_str(), F_OK) == 0;
    });
    if (termino || ::access(socket().c_str(), F_OK) != 0) {
      razon_ = "kwin_wayland --virtual no arrancó en este entorno";
      return;
    }
    if (!esperarNombre("org.kde.KWin")) {
      razon_ = "KWin no tomó su nombre en el bus de sesión";
      return;
    }
    // Its name comes before its objects: ready once its scripting answers.
    std::string error;
    auto bus = BusDbus::abrirDireccion(direccion_, error);
    if (!bus || !esperarQue([&] {
          return sd_bus_call_method(bus->get(), "org.kde.KWin", "/Scripting",
                                    "org.kde.kwin.Scripting", "isScriptLoaded", nullptr, nullptr,
                                    "s", "tramola") >= 0;
        })) {
      razon_ = "KWin no ofrece sus scripts en el bus de sesión";
    }
  }

  // Empty when KWin runs.
  const std::string& razon() const { return razon_; }
  const std::string& direccion() const { return direccion_; }
  const std::string& run() const { return run_; }
  std::optional<uid_t> uid() const { return uid_; }
  std::optional<gid_t> gid() const { return gid_; }
  std::string socket() const { return run_ + "/" + kSocket; }

  // What every program of the session needs: the bus and the runtime folder; a client, the
  // Wayland socket too.
  std::vector<std::string> entornoKwin() const {
    return {"XDG_RUNTIME_DIR=" + run_, "HOME=" + run_, "XDG_CONFIG_HOME=" + run_ + "/config",
            "DBUS_SESSION_BUS_ADDRESS=" + direccion_, "DISPLAY="};
  }
  std::vector<std::string> entorno() const {
    auto r = entornoKwin();
    r.insert(r.end(), {"WAYLAND_DISPLAY=" + std::string(kSocket), "QT_QPA_PLATFORM=wayland",
                       "GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"});
    return r;
  }
  // `argv` run as KWin's user, in the session's environment: env(1) puts it in place of the
  // test's own values (HOME, …), which a variable added after them would not override.
  std::vector<std::string> comoUsuario(std::vector<std::string> argv, bool esKwin = false) const {
    std::vector<std::string> r = como_;
    r.push_back(kEnv);
    for (auto& v : esKwin ? entornoKwin() : entorno()) r.push_back(v);
    r.insert(r.end(), argv.begin(), argv.end());
    return r;
  }
  // A client of the session, its sizes on its descriptor 3.
  std::unique_ptr<Hijo> cliente(std::vector<std::string> argv) const {
    return std::make_unique<Hijo>(comoUsuario(std::move(argv)), std::vector<std::string>{}, true,
                                  true);
  }

  bool esperarNombre(const char* nombre, double segundos = 20) const {
    std::string error;
    auto bus = BusDbus::abrirDireccion(direccion_, error);
    if (!bus) return false;
    return esperarQue([&] { return bus->tieneDueno(nombre); },
                      std::chrono::seconds(static_cast<int>(segundos)));
  }

 private:
  static constexpr const char* kSocket = "kwin-prueba";

  posix::prueba::CarpetaTemporal carpeta_;
  std::string run_, direccion_, razon_;
  std::optional<uid_t> uid_;
  std::optional<gid_t> gid_;
  std::vector<std::string> como_;
  std::optional<Hijo> bus_;
  std::optional<Hijo> kwin_;
};

// The sizes a client wrote ("tam ANCHO ALTO"), read until the one wanted comes; whether it came.
inline bool esperarTamano(Hijo& cliente, int ancho, int alto, double segundos = 10) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
  while (std::chrono::steady_clock::now() < limite) {
    auto linea = cliente.primeraLinea(
        std::chrono::duration<double>(limite - std::chrono::steady_clock::now()).count());
    if (!linea) return false;
    if (*linea == "tam " + std::to_string(ancho) + " " + std::to_string(alto)) return true;
  }
  return false;
}

}  // namespace tramola::linux_::prueba
