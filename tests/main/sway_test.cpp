// The tray icon on sway: a headless sway of its own, with swaybar as the tray's host on a session
// bus of its own, and the real `tramola` in it. A click on the icon reaches the application as
// swaybar sends it, over D-Bus (the item's Activate and ContextMenu). sway refuses to run as
// root: as root, everything of the session runs as the user nobody. Skipped where sway,
// swaybar, dbus-daemon, gdbus or Qt's Wayland platform is missing.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/servicios_prueba.h"
#include "backends/posix/utiles_posix.h"
#include "main/aplicacion_linux.h"

namespace tramola {
namespace {

using posix::prueba::CarpetaTemporal;
namespace prueba = linux_::prueba;

constexpr const char* kSway = "/usr/bin/sway";
constexpr const char* kSwaybar = "/usr/bin/swaybar";
constexpr const char* kSwaymsg = "/usr/bin/swaymsg";
constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kGdbus = "/usr/bin/gdbus";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// A window of the session as sway's tree says it.
struct VentanaSway {
  std::string titulo;
  std::string app;
  int ancho = 0;
  int alto = 0;
};

void juntarVentanas(const nlohmann::json& n, std::vector<VentanaSway>& r) {
  if (n.value("type", "") == "con" || n.value("type", "") == "floating_con") {
    if (n.contains("app_id") && n["app_id"].is_string()) {
      r.push_back({n.value("name", ""), n["app_id"].get<std::string>(), n["rect"].value("width", 0),
                   n["rect"].value("height", 0)});
    }
  }
  for (const char* hijos : {"nodes", "floating_nodes"}) {
    if (n.contains(hijos)) {
      for (const auto& h : n[hijos]) juntarVentanas(h, r);
    }
  }
}

class SwayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {kSway, kSwaybar, kSwaymsg, kDbusDaemon, kGdbus}) {
      if (!prueba::existe(p)) GTEST_SKIP() << "falta " << p;
    }
    if (!plataformaWaylandInstalada())
      GTEST_SKIP() << "falta la plataforma Wayland de Qt (paquete qt6-wayland)";
    if (::geteuid() == 0) {
      const passwd* nadie = ::getpwnam("nobody");
      if (!nadie || !prueba::existe(kSetpriv)) GTEST_SKIP() << "sway no corre como root";
      como_ = {kSetpriv, "--reuid=" + std::to_string(nadie->pw_uid),
               "--regid=" + std::to_string(nadie->pw_gid), "--clear-groups", "--"};
      ASSERT_EQ(::chmod(carpeta_.ruta().c_str(), 0755), 0);
      uid_ = nadie->pw_uid;
      gid_ = nadie->pw_gid;
    }
    run_ = carpeta_.ruta() + "/run";
    crearCarpeta(run_, 0700);
    crearCarpeta(run_ + "/config", 0700);
    crearCarpeta(run_ + "/config/tramola", 0700);
    // Without the engine, which would stop at another copy running on this machine; without the
    // first launch's settings window, so that only the click opens it.
    escribir(run_ + "/config/tramola/com.quorvane.Tramola.json",
             "{\"TRSinMotor\": true, \"yaAbrioAjustes\": true}\n");
    escribir(carpeta_.ruta() + "/sway.conf",
             "output HEADLESS-1 resolution 1280x800\nbar {\n  position top\n  status_command "
             "echo prueba\n}\n");

    bus_.emplace(comoUsuario({kDbusDaemon, "--session", "--nofork", "--nopidfile",
                              "--address=unix:path=" + run_ + "/bus"}),
                 std::vector<std::string>{}, false, true);
    ASSERT_TRUE(prueba::esperarQue([&] { return existeArchivo(run_ + "/bus"); }))
        << "no arrancó el bus de sesión";
    entorno_ = {"XDG_RUNTIME_DIR=" + run_, "HOME=" + run_,
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + run_ + "/bus",
                "DISPLAY=", "XDG_CONFIG_HOME=" + run_ + "/config"};
    auto entornoSway = entorno_;
    entornoSway.insert(entornoSway.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                           "WLR_RENDERER=pixman", "WAYLAND_DISPLAY="});
    sway_.emplace(comoUsuario({kSway, "-c", carpeta_.ruta() + "/sway.conf"}), entornoSway, false,
                  true);
    ASSERT_TRUE(prueba::esperarQue([&] {
      return !socketWayland().empty() && !socketIpc().empty();
    })) << "sway no arrancó";
    entorno_.push_back("WAYLAND_DISPLAY=" + socketWayland());
    entorno_.push_back("SWAYSOCK=" + run_ + "/" + socketIpc());
  }

  void crearCarpeta(const std::string& ruta, mode_t modo) {
    ASSERT_EQ(::mkdir(ruta.c_str(), modo), 0) << ruta;
    if (uid_) {
      ASSERT_EQ(::chown(ruta.c_str(), *uid_, *gid_), 0);
    }
  }
  void escribir(const std::string& ruta, const std::string& texto) {
    posix::prueba::escribirArchivo(ruta, texto);
    if (uid_) {
      ASSERT_EQ(::chown(ruta.c_str(), *uid_, *gid_), 0);
    }
  }
  static bool existeArchivo(const std::string& ruta) { return ::access(ruta.c_str(), F_OK) == 0; }
  std::string buscarEnRun(const std::string& prefijo, const std::string& fin) const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(run_, ec)) {
      const std::string n = e.path().filename();
      if (n.starts_with(prefijo) && n.ends_with(fin) && !n.ends_with(".lock")) return n;
    }
    return {};
  }
  std::string socketWayland() const { return buscarEnRun("wayland-", ""); }
  std::string socketIpc() const { return buscarEnRun("sway-ipc.", ".sock"); }

  std::vector<std::string> comoUsuario(std::vector<std::string> argv) const {
    std::vector<std::string> r = como_;
    r.insert(r.end(), argv.begin(), argv.end());
    return r;
  }
  // What a program of the session writes on its standard output, once it ended.
  std::optional<std::string> salidaDe(std::vector<std::string> argv) {
    const std::string archivo = run_ + "/salida";
    std::string orden = "exec";
    for (const auto& a : argv) orden += " '" + a + "'";
    orden += " > '" + archivo + "'";
    prueba::Hijo h(comoUsuario({"/bin/sh", "-c", orden}), entorno_, false, true);
    auto estado = h.esperarFin(20);
    if (!estado || *estado != 0) return std::nullopt;
    return posix::prueba::leerArchivo(archivo);
  }
  // The windows of the application, as sway shows them.
  std::vector<VentanaSway> ventanasDeTramola() {
    std::vector<VentanaSway> todas, r;
    auto arbol = salidaDe({kSwaymsg, "-r", "-t", "get_tree"});
    if (!arbol) return r;
    juntarVentanas(nlohmann::json::parse(*arbol, nullptr, false), todas);
    for (auto& v : todas) {
      if (v.app == "tramola") r.push_back(v);
    }
    return r;
  }
  // The tray item Tramola registered with swaybar: its bus name and object path.
  std::optional<std::pair<std::string, std::string>> itemDeLaBandeja() {
    auto s = salidaDe({kGdbus, "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                       "--object-path", "/StatusNotifierWatcher", "--method",
                       "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                       "RegisteredStatusNotifierItems"});
    if (!s) return std::nullopt;
    auto inicio = s->find("'");
    auto barra = s->find('/', inicio);
    auto fin = s->find("'", barra);
    if (inicio == std::string::npos || barra == std::string::npos || fin == std::string::npos)
      return std::nullopt;
    return std::pair{s->substr(inicio + 1, barra - inicio - 1), s->substr(barra, fin - barra)};
  }
  // A click on the icon, as swaybar sends it: `metodo` is Activate (left) or ContextMenu (right).
  bool clic(const std::pair<std::string, std::string>& item, const std::string& metodo) {
    return salidaDe({kGdbus, "call", "--session", "--dest", item.first, "--object-path",
                     item.second, "--method", "org.kde.StatusNotifierItem." + metodo, "40", "10"})
        .has_value();
  }

  CarpetaTemporal carpeta_;
  std::string run_;
  std::vector<std::string> como_;
  std::optional<uid_t> uid_;
  std::optional<gid_t> gid_;
  std::vector<std::string> entorno_;
  std::optional<prueba::Hijo> bus_;
  std::optional<prueba::Hijo> sway_;
};

// A click on the icon, left or right, opens the settings window: a menu can only be placed
// beside a window of the application's own on Wayland, and Qt's, shown by itself, landed in the
// middle of the screen as a floating window.
TEST_F(SwayTest, UnClicEnElIconoAbreLosAjustesYNingunMenuSuelto) {
  if (IsSkipped() || HasFatalFailure()) return;
  // swaybar's host first, as in a session whose bar started with it.
  ASSERT_TRUE(prueba::esperarQue([&] {
    auto s = salidaDe({kGdbus, "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                       "--object-path", "/StatusNotifierWatcher", "--method",
                       "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                       "IsStatusNotifierHostRegistered"});
    return s && s->find("true") != std::string::npos;
  })) << "swaybar no ofrece bandeja";
  const std::string registro = run_ + "/tramola.log";
  prueba::Hijo tramola(
      comoUsuario({"/bin/sh", "-c", "exec '" TRAMOLA_BIN "' 2> '" + registro + "'"}), entorno_,
      false, false);
  auto leido = [&] { return posix::prueba::leerArchivo(registro).value_or(""); };
  std::optional<std::pair<std::string, std::string>> item;
  ASSERT_TRUE(prueba::esperarQue([&] { return (item = itemDeLaBandeja()).has_value(); }))
      << "el ícono no llegó a la bandeja de swaybar: " << leido();

  auto ajustes = [](const VentanaSway& v) { return v.titulo == "Tramola" && v.alto >= 500; };
  auto sueltas = [&](const std::vector<VentanaSway>& vs) {
    std::string r;
    for (const auto& v : vs) {
      if (v.titulo != "Permiso para leer el touchpad" && !ajustes(v)) {
        r += "«" + v.titulo + "» " + std::to_string(v.ancho) + "×" + std::to_string(v.alto) + " ";
      }
    }
    return r;
  };
  for (const char* metodo : {"Activate", "ContextMenu"}) {
    SCOPED_TRACE(metodo);
    ASSERT_TRUE(clic(*item, metodo));
    std::vector<VentanaSway> vs;
    EXPECT_TRUE(prueba::esperarQue([&] {
      vs = ventanasDeTramola();
      return std::any_of(vs.begin(), vs.end(), ajustes) || !sueltas(vs).empty();
    }));
    EXPECT_TRUE(std::any_of(vs.begin(), vs.end(), ajustes)) << "no se abrieron los ajustes";
    EXPECT_EQ(sueltas(vs), "") << "una ventana suelta en la pantalla";
    // Closed as the user closes it, for the next click.
    salidaDe({kSwaymsg, "[app_id=tramola title=\"^Tramola$\"] kill"});
    ASSERT_TRUE(prueba::esperarQue([&] {
      auto v = ventanasDeTramola();
      return std::none_of(v.begin(), v.end(), ajustes);
    }));
  }
}

}  // namespace
}  // namespace tramola
