#pragma once

// A headless GNOME Shell of its own for tests and benchmarks: a session bus and a "system" bus
// (python3-dbusmock's logind on it) of its own, a HOME with Tramola's extension installed and
// enabled, Mutter's remote-desktop keyboard (the headless seat has none), all as the user running
// it. Root first becomes the user nobody for good (dropRoot): dbus-daemon needs a user with a
// passwd entry, and the Shell refuses to let anyone else in.
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Before Xlib's macros (servicios_prueba.h), which clash with names of GoogleTest's.
#include "backends/posix/utiles_posix.h"
// After.
#include "backends/linux/servicios_prueba.h"
#include "backends/linux/wayland/gnome/escritorio_gnome.h"

namespace tramola::linux_::prueba {

inline constexpr const char* kGnomeShell = "/usr/bin/gnome-shell";
inline constexpr const char* kGsettings = "/usr/bin/gsettings";
inline constexpr const char* kGnomeExtensions = "/usr/bin/gnome-extensions";
inline constexpr const char* kWlPaste = "/usr/bin/wl-paste";
inline constexpr const char* kGdbus = "/usr/bin/gdbus";
inline constexpr const char* kSh = "/bin/sh";

// What a program writes on its standard output (and, with `conError`, its standard error), once
// it ended, with its exit status; none when it did not end within the deadline.
struct Salida {
  int estado = -1;
  std::string texto;
};
inline std::optional<Salida> salidaDe(const std::vector<std::string>& argv, bool conError = false) {
  posix::prueba::CarpetaTemporal carpeta;
  const std::string archivo = carpeta.ruta() + "/salida";
  std::vector<std::string> orden{
      kSh, "-c", "exec \"$0\" \"$@\" >'" + archivo + "'" + (conError ? " 2>&1" : "")};
  orden.insert(orden.end(), argv.begin(), argv.end());
  Hijo h(orden, {}, false, true);
  auto estado = h.esperarFin(20);
  if (!estado) return std::nullopt;
  return Salida{*estado, posix::prueba::leerArchivo(archivo).value_or("")};
}

// As root, becomes the user nobody for the rest of the process, after giving it `carpeta`; what
// failed, else empty. As anyone else, nothing.
inline std::string dejarRoot(const std::string& carpeta) {
  if (::geteuid() != 0) return {};
  const passwd* nadie = ::getpwnam("nobody");
  if (!nadie) return "no hay usuario nobody para correr GNOME Shell sin root";
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(carpeta, ec)) {
    if (::lchown(e.path().c_str(), nadie->pw_uid, nadie->pw_gid) != 0) return "chown";
  }
  if (::chown(carpeta.c_str(), nadie->pw_uid, nadie->pw_gid) != 0) return "chown";
  if (::setgroups(0, nullptr) != 0 ||
      ::setresgid(nadie->pw_gid, nadie->pw_gid, nadie->pw_gid) != 0 ||
      ::setresuid(nadie->pw_uid, nadie->pw_uid, nadie->pw_uid) != 0)
    return "no se pudo pasar al usuario nobody";
  // Changing user made the process undumpable: its /proc files root's, its program unreadable
  // to the Shell, which checks it.
  ::prctl(PR_SET_DUMPABLE, 1);
  return {};
}

class SesionGnome {
 public:
  // `extensiones`: the build's folder with both forms; `llamadores`: the programs the extension
  // lets in; `guiones`: the folder of teclado_mutter.py.
  SesionGnome(const std::string& extensiones, const std::vector<std::string>& llamadores,
              const std::string& guiones) {
    for (const char* p : {kGnomeShell, kGsettings, BusPrivado::kDbusDaemon, kPython}) {
      if (!existe(p)) {
        motivo_ = std::string("falta ") + p;
        return;
      }
    }
    if (!hayDbusmock()) {
      motivo_ = "falta python3-dbusmock";
      return;
    }
    const std::string& base = carpeta_.ruta();
    home_ = base + "/home";
    run_ = base + "/run";
    const std::string datos = home_ + "/.local/share/gnome-shell/extensions";
    std::error_code ec;
    std::filesystem::create_directories(datos, ec);
    ::mkdir(run_.c_str(), 0700);
    for (const char* uuid : {kUuidGnome43, kUuidGnome45}) {
      std::filesystem::copy(extensiones + "/" + uuid, datos + "/" + uuid,
                            std::filesystem::copy_options::recursive, ec);
      std::string lista;
      for (const auto& l : llamadores) lista += l + "\n";
      posix::prueba::escribirArchivo(datos + "/" + uuid + "/llamadores", lista);
    }
    if (auto error = dejarRoot(base); !error.empty()) {
      motivo_ = error;
      return;
    }
    for (const auto& [k, v] : std::vector<std::pair<const char*, std::string>>{
             {"HOME", home_},
             {"XDG_RUNTIME_DIR", run_},
             {"XDG_CONFIG_HOME", home_ + "/.config"},
             {"XDG_DATA_HOME", home_ + "/.local/share"},
             {"XDG_CACHE_HOME", home_ + "/.cache"},
             {"XDG_CURRENT_DESKTOP", "GNOME"},
             {"WAYLAND_DISPLAY", "wayland-tramola"},
             {"GDK_BACKEND", "wayland"},
             {"QT_QPA_PLATFORM", "wayland"},
             {"QT_WAYLAND_DISABLE_WINDOWDECORATION", "1"},
             {"NO_AT_BRIDGE", "1"},
             {"GTK_A11Y", "none"}}) {
      ::setenv(k, v.c_str(), 1);
    }
    ::unsetenv("DISPLAY");
    sistema_.emplace();
    sesion_.emplace();
    if (sistema_->direccion().empty() || sesion_->direccion().empty()) {
      motivo_ = "dbus-daemon no arrancó";
      return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", sistema_->direccion().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", sesion_->direccion().c_str(), 1);
    logind_.emplace(ordenDbusmock({"--system", "--template", "logind"}), std::vector<std::string>{},
                    false, true);
    if (!sistema_->esperarNombre("org.freedesktop.login1")) {
      motivo_ = "python3-dbusmock no sirvió logind";
      return;
    }
    version_ = versionShell();
    uuid_ = uuidParaGnome(version_);
    auto activar = salidaDe(
        {kGsettings, "set", "org.gnome.shell", "enabled-extensions", "['" + uuid_ + "']"}, true);
    if (!activar || activar->estado != 0) {
      motivo_ = "gsettings no activó la extensión: " + (activar ? activar->texto : "");
      return;
    }
    registroShell_ = base + "/gnome-shell.log";
    shell_.emplace(std::vector<std::string>{kSh, "-c", "exec \"$0\" \"$@\" 2>" + registroShell_,
                                            kGnomeShell, "--headless", "--wayland", "--no-x11",
                                            "--wayland-display=wayland-tramola",
                                            "--virtual-monitor", "1280x800"},
                   std::vector<std::string>{}, false, true);
    if (!sesion_->esperarNombre("org.gnome.Shell", 30)) {
      motivo_ = "gnome-shell no arrancó: " + finRegistro();
      return;
    }
    // Mutter's services and the extension come up after the Shell's name; a failing extension is
    // the test's to say, not a reason to skip.
    if (!sesion_->esperarNombre("org.gnome.Mutter.RemoteDesktop", 20)) {
      motivo_ = "Mutter no ofrece org.gnome.Mutter.RemoteDesktop: " + finRegistro();
      return;
    }
    sesion_->esperarNombre(kNombreExtension, 20);
    teclado_.emplace(std::vector<std::string>{kPython, guiones + "/teclado_mutter.py"},
                     std::vector<std::string>{}, true, false);
    if (teclado_->primeraLinea(20) != "listo") {
      motivo_ = "Mutter no dio un teclado de escritorio remoto: " + finRegistro();
      return;
    }
    // The Shell starts in its overview, where a new window gets no focus: closed with Esc, once
    // it opened (an Esc before is lost).
    esperarQue([&] { return vistaGeneralActiva(); }, std::chrono::seconds(10));
    if (vistaGeneralActiva() && !esc()) {
      motivo_ = "el teclado de escritorio remoto dejó de responder";
      return;
    }
    if (!esperarQue([&] { return !vistaGeneralActiva(); })) {
      motivo_ = "no se cerró la vista general con la que arranca GNOME Shell";
      return;
    }
  }
  SesionGnome(const SesionGnome&) = delete;
  SesionGnome& operator=(const SesionGnome&) = delete;
  ~SesionGnome() {
    // The clients first, then the Shell, then its buses.
    teclado_.reset();
    bus_.reset();
    shell_.reset();
    logind_.reset();
    sesion_.reset();
    sistema_.reset();
  }

  // Why it is not running; empty when it is.
  const std::string& motivo() const { return motivo_; }
  const std::string& direccionSesion() const { return sesion_->direccion(); }
  const std::string& uuid() const { return uuid_; }
  const std::string& version() const { return version_; }
  const std::string& carpeta() const { return carpeta_.ruta(); }
  BusPrivado& sesion() { return *sesion_; }
  // Taps Esc (which closes the overview) and waits until it was sent.
  bool esc() {
    ::kill(teclado_->pid(), SIGUSR1);
    return teclado_->primeraLinea(20) == "listo";
  }
  // The Shell's own word on its overview (org.gnome.Shell's OverviewActive).
  bool vistaGeneralActiva() {
    std::string error;
    if (!bus_) bus_ = BusDbus::abrirDireccion(sesion_->direccion(), error);
    int activa = 0;
    ErrorDbus e;
    return bus_ &&
           sd_bus_get_property_trivial(bus_->get(), "org.gnome.Shell", "/org/gnome/Shell",
                                       "org.gnome.Shell", "OverviewActive", &e, 'b',
                                       &activa) >= 0 &&
           activa;
  }
  // The end of the Shell's log, for a failure's message.
  std::string finRegistro() const {
    auto t = posix::prueba::leerArchivo(registroShell_).value_or("");
    return t.size() > 1500 ? t.substr(t.size() - 1500) : t;
  }

 private:
  static std::string versionShell() {
    auto s = salidaDe({kGnomeShell, "--version"});
    if (!s) return {};
    std::string texto = s->texto.substr(0, s->texto.find('\n'));
    auto espacio = texto.rfind(' ');
    return espacio == std::string::npos ? texto : texto.substr(espacio + 1);
  }

  posix::prueba::CarpetaTemporal carpeta_;
  std::string home_, run_, registroShell_, version_, uuid_, motivo_;
  std::optional<BusPrivado> sistema_, sesion_;
  std::optional<Hijo> logind_, shell_, teclado_;
  std::optional<BusDbus> bus_;
};

}  // namespace tramola::linux_::prueba
