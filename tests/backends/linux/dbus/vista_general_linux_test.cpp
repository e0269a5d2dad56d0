/*
 * Checks how a request for the overview, the application's windows or the launcher is answered: by
 * a command from the preferences, by a desktop service on the session bus, or by a refusal logged
 * once. The table tests need no bus daemon, since they depend on the desktop's name and the
 * command. The fixture starts a private bus, builds the object under test on it and lets a test
 * add a mocked service afterwards. Results are read from the launches noted down, the log lines,
 * and the mock's call log or property.
 */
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

// Starts nothing: each launch is kept as one string, in order, and reported as successful.
class ProcesosAnotados final : public Procesos {
 public:
  bool lanzar(const std::string& ruta, const std::vector<std::string>& args) override {
    std::string s = ruta;
    // The bar keeps the borders between arguments visible: "de la app" passed as one argument
    // gives "/usr/bin/vista|de la app", while three arguments would give
    // "/usr/bin/vista|de|la|app".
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

// The same keys the tests write to the preferences, so that a command set there is the one the
// object looks up.
const ClavesOrden claves{std::string(ajuste::TRVistaGeneral.clave),
                         std::string(ajuste::TRVentanasApp.clave)};

TEST(SuperSolaTest, GnomeAbreSuVistaKdeSuLanzadorYLosDemasNada) {
  // The name is a list separated by colons and its entries are compared whole: "ubuntu:GNOME"
  // counts as GNOME through its second entry, while "GNOMEX" does not match.
  const std::pair<const char*, SuperSola> casos[] = {
      {"GNOME", SuperSola::vistaGeneral},
      {"ubuntu:GNOME", SuperSola::vistaGeneral},
      {"GNOME-Flashback:GNOME", SuperSola::vistaGeneral},
      {"Budgie:GNOME", SuperSola::vistaGeneral},
      {"KDE", SuperSola::lanzador},
      {"X-Cinnamon", SuperSola::nada},
      {"XFCE", SuperSola::nada},
      {"LXQt", SuperSola::nada},
      {"GNOMEX", SuperSola::nada},
      {"", SuperSola::nada},
  };
  for (const auto& [escritorio, super] : casos)
    EXPECT_EQ(superSolaDe(escritorio), super) << escritorio;
}

// The lone Super where the desktop answers that key itself, with an overview command set by hand
// and no desktop on the session bus: GNOME keeps its own overview, whatever the command; KDE
// Plasma's launcher opens no overview, so the command runs there once it is set. Each refusal is
// said once, and the settings window hears the same.
TEST(VistaGeneralLinuxSuperTest, ElEscritorioQueAtiendeSuperSolaSeLaQueda) {
  struct Caso {
    const char* escritorio;
    bool conOrden;
    Impedimento impedimento;
    bool corre;
    const char* linea;  // what the refusal says; nullptr: nothing
  };
  const Caso casos[] = {
      {"XFCE", true, Impedimento::ninguno, true, nullptr},
      {"ubuntu:GNOME", true, Impedimento::delEscritorio, false, "GNOME ya abre su vista general"},
      {"KDE", false, Impedimento::teclaDelEscritorio, false, "en KDE la tecla Super sola abre"},
      {"KDE", true, Impedimento::ninguno, true, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.escritorio) + (c.conOrden ? " con orden" : " sin orden"));
    AlmacenMemoria preferencias;
    ProcesosAnotados procesos;
    RegistroMemoria registro;
    if (c.conOrden) {
      preferencias.escribir(ajuste::TRVistaGeneral.clave, Valor(std::string("/usr/bin/vista")));
    }
    // No socket exists at this address, so the outcome can come only from the desktop's name and
    // the command.
    VistaGeneralLinux vista(preferencias, procesos, registro, claves, c.escritorio,
                            "unix:path=/nonexistent/bus");
    EXPECT_EQ(vista.impedimento(Intencion::lanzador), c.impedimento);
    // Asked twice to tell what repeats from what does not: a command must run both times, giving
    // two launches, while a refusal must still leave a single line.
    vista.mostrarLanzador();
    vista.mostrarLanzador();
    EXPECT_EQ(procesos.lanzados.size(), c.corre ? 2u : 0u);
    if (c.linea) {
      // An ASSERT, because the next line indexes the first entry.
      ASSERT_EQ(registro.lineas.size(), 1u);
      EXPECT_NE(registro.lineas[0].find(c.linea), std::string::npos) << registro.lineas[0];
    } else {
      // The message is built only when the check fails, that is, when there is a first line to
      // show.
      EXPECT_TRUE(registro.lineas.empty()) << registro.lineas.front();
    }
  }
}

TEST(PalabrasDeOrdenTest, SeparaComoUnaLineaDeOrdenSinShell) {
  using V = std::vector<std::string>;
  // Runs of spaces count as one separator, and those at either end produce no empty words.
  EXPECT_EQ(palabrasDeOrden("  rofi -show  window "), (V{"rofi", "-show", "window"}));
  // Quotes group without ending the word: c"d e" joins what precedes the quote with what is inside
  // and gives "cd e".
  EXPECT_EQ(palabrasDeOrden("\"/opt/mi vista/abrir\" 'a b' c\"d e\""),
            (V{"/opt/mi vista/abrir", "a b", "cd e"}));
  // An empty pair of quotes is still a word, so an empty argument can be passed on purpose.
  EXPECT_EQ(palabrasDeOrden("x ''"), (V{"x", ""}));
  // Shell signs are plain characters: the semicolon stays attached to its word and the tilde is
  // not expanded.
  EXPECT_EQ(palabrasDeOrden("a; rm -rf ~"), (V{"a;", "rm", "-rf", "~"}));
  // An unclosed quote yields no list at all, rather than a guess at where the word ends.
  EXPECT_FALSE(palabrasDeOrden("abrir \"sin cerrar"));
}

// Fixture with the object under test on a private session bus that starts without any desktop
// service. The name given is "XFCE", also in the KDE and GNOME tests, so there it is the service
// found on the bus that decides, not the name.
class VistaGeneralLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!prueba::existe(prueba::BusPrivado::kDbusDaemon)) GTEST_SKIP() << "falta dbus-daemon";
    bus.emplace();
    ASSERT_FALSE(bus->direccion().empty()) << "dbus-daemon no arrancó";
    // Built before any mock is served, so the tests also require that a service arriving later is
    // noticed.
    vista.emplace(preferencias, procesos, registro, claves, "XFCE", bus->direccion());
  }

  // A mock of one desktop service on the private bus; the calls it gets are in its log file.
  void servir(const std::vector<std::string>& args, const char* nombre) {
    if (!prueba::hayDbusmock()) GTEST_SKIP() << "falta python3-dbusmock";
    auto orden = prueba::ordenDbusmock(args);
    // The log option goes in after the command's first three words; if ordenDbusmock starts its
    // command differently, this position has to change too.
    orden.insert(orden.begin() + 3, {"-l", tmp.ruta() + "/llamadas"});
    servicio.emplace(orden,
                     std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus->direccion()});
    // Waits until the name is owned, so that a test's first call already finds the service.
    ASSERT_TRUE(bus->esperarNombre(nombre));
  }
  std::string llamadas() {
    // A log file that does not exist yet reads as empty, the same as no calls.
    return posix::prueba::leerArchivo(tmp.ruta() + "/llamadas").value_or("");
  }

  // Members are destroyed in reverse order: the mock goes first, then the object under test, then
  // the bus, and the preferences, process recorder and log that the object was given outlive it.
  posix::prueba::CarpetaTemporal tmp;
  AlmacenMemoria preferencias;
  ProcesosAnotados procesos;
  RegistroMemoria registro;
  std::optional<prueba::BusPrivado> bus;
  std::optional<VistaGeneralLinux> vista;
  std::optional<prueba::Hijo> servicio;
};

TEST_F(VistaGeneralLinuxTest, SinEscritorioNiOrdenNadaSeAbreYSeDiceUnaVez) {
  for (auto i : {Intencion::vistaGeneral, Intencion::ventanasApp, Intencion::lanzador}) {
    EXPECT_EQ(vista->impedimento(i), Impedimento::sinVista);
  }
  // Asking for the impediment must stay silent; only an attempt to open something may log.
  EXPECT_TRUE(registro.lineas.empty());
  vista->mostrarVistaGeneral();
  vista->mostrarVentanasApp();
  vista->mostrarLanzador();
  // Three different requests were refused, yet they share one line: the notice is not repeated for
  // each kind.
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_NE(registro.lineas[0].find("tramola defaults write TRVistaGeneral"), std::string::npos);
  EXPECT_TRUE(procesos.lanzados.empty());
}

TEST_F(VistaGeneralLinuxTest, LaOrdenConfiguradaVaPrimeroYSinShell) {
  // Written after the object was built, so the command has to be read when it is asked for and not
  // kept from construction.
  preferencias.escribir(ajuste::TRVistaGeneral.clave, Valor(std::string("/usr/bin/vista --todo")));
  EXPECT_EQ(vista->impedimento(Intencion::vistaGeneral), Impedimento::ninguno);
  vista->mostrarVistaGeneral();
  // Without its own command, the front application's windows use the overview's.
  vista->mostrarVentanasApp();
  preferencias.escribir(ajuste::TRVentanasApp.clave,
                        Valor(std::string("/usr/bin/vista 'de la app'")));
  vista->mostrarVentanasApp();
  // On a desktop that leaves the lone Super alone, it opens the overview.
  vista->mostrarLanzador();
  // The four launches in order: the overview, the application's windows falling back to the
  // overview's command, those windows with their own command, and the lone Super.
  EXPECT_EQ(procesos.lanzados,
            (std::vector<std::string>{"/usr/bin/vista|--todo", "/usr/bin/vista|--todo",
                                      "/usr/bin/vista|de la app", "/usr/bin/vista|--todo"}));
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(VistaGeneralLinuxTest, KdeRecibeLosAtajosDeKWin) {
  servir({"org.kde.kglobalaccel", "/component/kwin", "org.kde.kglobalaccel.Component"},
         "org.kde.kglobalaccel");
  // dbusmock serves the object empty: give it the method KWin has.
  std::string error;
  auto b = BusDbus::abrirDireccion(bus->direccion(), error);
  ASSERT_TRUE(b) << error;
  ErrorDbus e;
  // The method is declared with one string argument, which is how the shortcut's name ends up in
  // the mock's call log.
  int r = sd_bus_call_method(b->get(), "org.kde.kglobalaccel", "/component/kwin",
                             "org.freedesktop.DBus.Mock", "AddMethod", &e, nullptr, "sssss",
                             "org.kde.kglobalaccel.Component", "invokeShortcut", "s", "", "");
  ASSERT_GE(r, 0) << e.texto(r);

  EXPECT_EQ(vista->impedimento(Intencion::ventanasApp), Impedimento::ninguno);
  vista->mostrarVistaGeneral();
  vista->mostrarVentanasApp();
  auto log = llamadas();
  auto todas = log.find("invokeShortcut \"ExposeAll\"");
  auto app = log.find("invokeShortcut \"ExposeClass\"");
  EXPECT_NE(todas, std::string::npos) << log;
  EXPECT_NE(app, std::string::npos) << log;
  // The order ties each request to its shortcut: the overview was asked for first, so "ExposeAll"
  // must come before "ExposeClass".
  EXPECT_LT(todas, app);
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(VistaGeneralLinuxTest, GnomeAbreSuVistaGeneral) {
  servir({"org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell"}, "org.gnome.Shell");
  std::string error;
  auto b = BusDbus::abrirDireccion(bus->direccion(), error);
  ASSERT_TRUE(b) << error;
  ErrorDbus e;
  // The property starts as false, so a true value read back later has to come from the request in
  // between.
  int r = sd_bus_call_method(b->get(), "org.gnome.Shell", "/org/gnome/Shell",
                             "org.freedesktop.DBus.Mock", "AddProperty", &e, nullptr, "ssv",
                             "org.gnome.Shell", "OverviewActive", "b", 0);
  ASSERT_GE(r, 0) << e.texto(r);

  vista->mostrarVistaGeneral();
  // An int and not a bool, because sd-bus writes a 'b' value through an int pointer.
  int activa = 0;
  r = sd_bus_get_property_trivial(b->get(), "org.gnome.Shell", "/org/gnome/Shell",
                                  "org.gnome.Shell", "OverviewActive", &e, 'b', &activa);
  ASSERT_GE(r, 0) << e.texto(r);
  EXPECT_TRUE(activa);
  EXPECT_TRUE(registro.lineas.empty());
}

}  // namespace
}  // namespace tramola::linux_
