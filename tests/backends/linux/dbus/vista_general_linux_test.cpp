#include "backends/linux/dbus/vista_general_linux.h"

#include <gtest/gtest.h>

#include "ajustes/esquema_ajustes.h"
#include "backends/linux/servicios_prueba.h"
#include "backends/posix/procesos_posix.h"
#include "backends/posix/utiles_posix.h"
#include "platform/almacen_memoria.h"

namespace tramola::linux_ {
namespace {

using posix::prueba::RegistroMemoria;

class ProcesosAnotados final : public Procesos {
 public:
  bool lanzar(const std::string& ruta, const std::vector<std::string>& args) override {
    std::string s = ruta;
    for (const auto& a : args) s += "|" + a;
    lanzados.push_back(s);
    return true;
  }
  std::optional<ResultadoProceso> ejecutar(const std::string&, const std::vector<std::string>&,
                                           std::optional<std::size_t>) override {
    return std::nullopt;
  }
  std::vector<std::string> lanzados;
};

TEST(PalabrasDeOrdenTest, SeparaComoUnaLineaDeOrdenSinShell) {
  using V = std::vector<std::string>;
  EXPECT_EQ(palabrasDeOrden("  rofi -show  window "), (V{"rofi", "-show", "window"}));
  EXPECT_EQ(palabrasDeOrden("\"/opt/mi vista/abrir\" 'a b' c\"d e\""),
            (V{"/opt/mi vista/abrir", "a b", "cd e"}));
  EXPECT_EQ(palabrasDeOrden("x ''"), (V{"x", ""}));
  EXPECT_EQ(palabrasDeOrden("a; rm -rf ~"), (V{"a;", "rm", "-rf", "~"}));
  EXPECT_FALSE(palabrasDeOrden("abrir \"sin cerrar"));
}

class VistaGeneralLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!prueba::existe(prueba::BusPrivado::kDbusDaemon)) GTEST_SKIP() << "falta dbus-daemon";
    bus.emplace();
    ASSERT_FALSE(bus->direccion().empty()) << "dbus-daemon no arrancó";
    dock.emplace(preferencias, procesos, registro, bus->direccion());
  }

  // A mock of one desktop service on the private bus; the calls it gets are in its log file.
  void servir(const std::vector<std::string>& args, const char* nombre) {
    if (!prueba::hayDbusmock()) GTEST_SKIP() << "falta python3-dbusmock";
    auto orden = prueba::ordenDbusmock(args);
    orden.insert(orden.begin() + 3, {"-l", tmp.ruta() + "/llamadas"});
    servicio.emplace(orden,
                     std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus->direccion()});
    ASSERT_TRUE(bus->esperarNombre(nombre));
  }
  std::string llamadas() {
    return posix::prueba::leerArchivo(tmp.ruta() + "/llamadas").value_or("");
  }

  posix::prueba::CarpetaTemporal tmp;
  AlmacenMemoria preferencias;
  ProcesosAnotados procesos;
  RegistroMemoria registro;
  std::optional<prueba::BusPrivado> bus;
  std::optional<VistaGeneralLinux> dock;
  std::optional<prueba::Hijo> servicio;
};

TEST_F(VistaGeneralLinuxTest, SinEscritorioNiOrdenNoHayNotificadorYLoDiceUnaVez) {
  EXPECT_FALSE(dock->disponible());
  EXPECT_TRUE(registro.lineas.empty());
  EXPECT_EQ(dock->buscarNotificador(), nullptr);
  EXPECT_EQ(dock->buscarNotificador(), nullptr);
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_NE(registro.lineas[0].find("tramola defaults write TRVistaGeneral"), std::string::npos);
}

TEST_F(VistaGeneralLinuxTest, LaOrdenConfiguradaVaPrimeroYSinShell) {
  preferencias.escribir(ajuste::TRVistaGeneral.clave, Valor(std::string("/usr/bin/vista --todo")));
  EXPECT_TRUE(dock->disponible());
  auto* n = dock->buscarNotificador();
  ASSERT_NE(n, nullptr);
  n->enviar("com.apple.expose.awake", 0);
  // Without its own command, the front application's windows use the overview's.
  n->enviar("com.apple.expose.front.awake", 0);
  preferencias.escribir(ajuste::TRVentanasApp.clave,
                        Valor(std::string("/usr/bin/vista 'de la app'")));
  n->enviar("com.apple.expose.front.awake", 0);
  EXPECT_EQ(procesos.lanzados,
            (std::vector<std::string>{"/usr/bin/vista|--todo", "/usr/bin/vista|--todo",
                                      "/usr/bin/vista|de la app"}));
}

TEST_F(VistaGeneralLinuxTest, KdeRecibeLosAtajosDeKWin) {
  servir({"org.kde.kglobalaccel", "/component/kwin", "org.kde.kglobalaccel.Component"},
         "org.kde.kglobalaccel");
  // dbusmock serves the object empty: give it the method KWin has.
  std::string error;
  auto b = BusDbus::abrirDireccion(bus->direccion(), error);
  ASSERT_TRUE(b) << error;
  ErrorDbus e;
  int r = sd_bus_call_method(b->get(), "org.kde.kglobalaccel", "/component/kwin",
                             "org.freedesktop.DBus.Mock", "AddMethod", &e, nullptr, "sssss",
                             "org.kde.kglobalaccel.Component", "invokeShortcut", "s", "", "");
  ASSERT_GE(r, 0) << e.texto(r);

  auto* n = dock->buscarNotificador();
  ASSERT_NE(n, nullptr);
  n->enviar("com.apple.expose.awake", 0);
  n->enviar("com.apple.expose.front.awake", 0);
  auto log = llamadas();
  auto todas = log.find("invokeShortcut \"ExposeAll\"");
  auto app = log.find("invokeShortcut \"ExposeClass\"");
  EXPECT_NE(todas, std::string::npos) << log;
  EXPECT_NE(app, std::string::npos) << log;
  EXPECT_LT(todas, app);
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(VistaGeneralLinuxTest, GnomeAbreSuVistaGeneral) {
  servir({"org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell"}, "org.gnome.Shell");
  std::string error;
  auto b = BusDbus::abrirDireccion(bus->direccion(), error);
  ASSERT_TRUE(b) << error;
  ErrorDbus e;
  int r = sd_bus_call_method(b->get(), "org.gnome.Shell", "/org/gnome/Shell",
                             "org.freedesktop.DBus.Mock", "AddProperty", &e, nullptr, "ssv",
                             "org.gnome.Shell", "OverviewActive", "b", 0);
  ASSERT_GE(r, 0) << e.texto(r);

  auto* n = dock->buscarNotificador();
  ASSERT_NE(n, nullptr);
  n->enviar("com.apple.expose.awake", 0);
  int activa = 0;
  r = sd_bus_get_property_trivial(b->get(), "org.gnome.Shell", "/org/gnome/Shell",
                                  "org.gnome.Shell", "OverviewActive", &e, 'b', &activa);
  ASSERT_GE(r, 0) << e.texto(r);
  EXPECT_TRUE(activa);
  EXPECT_TRUE(registro.lineas.empty());
}

}  // namespace
}  // namespace tramola::linux_
