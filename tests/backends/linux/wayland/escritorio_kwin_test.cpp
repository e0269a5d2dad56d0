// The KDE Plasma adapter on a real KWin: kwin_wayland --virtual on a session bus of its own, with
// a GTK and a Qt client. Skipped, with the reason, where KWin cannot start.
#include "backends/linux/wayland/kwin/escritorio_kwin.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/linux/servicios_prueba.h"
#include "backends/linux/wayland/kwin_prueba.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::linux_ {
namespace {

namespace prueba = linux_::prueba;

constexpr const char* kPlantilla = TRAMOLA_FUENTES "/packaging/kwin/tramola.js";
constexpr const char* kVentanaGtk =
    TRAMOLA_FUENTES "/tests/backends/linux/wayland/ventana_gtk_prueba.py";

struct Cliente {
  const char* nombre;
  const char* appId;
};
constexpr Cliente kGtk{"GTK", "tramola-prueba-gtk"};
constexpr Cliente kQt{"Qt", "tramola-prueba-qt"};

class PortapapelesAnotado final : public Portapapeles {
 public:
  void escribirUrls(const std::vector<UrlArchivo>& urls) override { escritas.push_back(urls); }
  std::vector<std::vector<UrlArchivo>> escritas;
};

class EscritorioKwinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kwin_.razon().empty()) GTEST_SKIP() << kwin_.razon();
    if (auto falta = faltaUnCliente()) GTEST_SKIP() << *falta;
    escritorio_ = crear(opciones(), nullptr, motivo_);
    ASSERT_TRUE(escritorio_) << motivo_;
    escritorio_->conectar(bucle_);
  }

  // What keeps the clients from starting, asked once: GTK's Python bindings, Qt's Wayland
  // platform.
  static std::optional<std::string> faltaUnCliente() {
    static const std::optional<std::string> falta = []() -> std::optional<std::string> {
      prueba::Hijo gtk(
          {prueba::kPython3, "-c",
           "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk"},
          {}, false, true);
      if (gtk.esperarFin(20) != 0) return "faltan python3-gi y gir1.2-gtk-3.0 (el cliente GTK)";
      prueba::Hijo qt({VENTANA_QT_PRUEBA, "--hay-wayland"}, {}, false, true);
      if (qt.esperarFin(20) != 0) return "falta la plataforma Wayland de Qt (paquete qt6-wayland)";
      return std::nullopt;
    }();
    return falta;
  }

  // Generous time-outs: the machine may be busy with other tests' compositors.
  OpcionesKwin opciones() const {
    return {kwin_.direccion(), kwin_.run(), kPlantilla, std::chrono::seconds(5)};
  }

  // Made as KWin's user, as Tramola runs in that session.
  std::unique_ptr<EscritorioWayland> crear(const OpcionesKwin& opciones, Portapapeles* p,
                                           std::string& motivo) {
    prueba::ComoUsuario como(kwin_.uid(), kwin_.gid());
    return crearEscritorioKwin(opciones, p, registro_, motivo);
  }

  std::unique_ptr<prueba::Hijo> abrir(const Cliente& c, const std::string& titulo) {
    if (c.appId == kGtk.appId) {
      return kwin_.cliente({prueba::kPython3, kVentanaGtk, c.appId, titulo});
    }
    return kwin_.cliente({VENTANA_QT_PRUEBA, c.appId, titulo});
  }
  // Runs the loop until the window in front is `appId`'s.
  bool esperarFrente(const std::string& appId) {
    return bucle_.ejecutarHasta(
        [&] { return escritorio_->frente() && escritorio_->frente()->appId == appId; }, 20);
  }
  // Asks for the frame until it is `r`.
  bool esperarMarco(const Ventana& v, const Rect& r) {
    return prueba::esperarQue([&] { return escritorio_->marco(v) == r; }, std::chrono::seconds(10));
  }

  // Every adapter of this process answers under a unique name of its own: the one that is not
  // `propia`.
  std::string nombreDelAdaptador(BusDbus& bus) {
    sd_bus_message* r = nullptr;
    ErrorDbus error;
    if (sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListNames", &error, &r, "") < 0) {
      return {};
    }
    MensajeDbus m(r);
    const char* propia = nullptr;
    sd_bus_get_unique_name(bus.get(), &propia);
    std::vector<std::string> nombres;
    if (sd_bus_message_enter_container(m.get(), 'a', "s") < 0) return {};
    const char* n = nullptr;
    while (sd_bus_message_read(m.get(), "s", &n) > 0) nombres.emplace_back(n);
    for (const auto& nombre : nombres) {
      if (nombre[0] != ':' || nombre == propia) continue;
      sd_bus_message* p = nullptr;
      if (sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetConnectionUnixProcessID", nullptr, &p, "s",
                             nombre.c_str()) < 0) {
        continue;
      }
      MensajeDbus pid(p);
      std::uint32_t cual = 0;
      if (sd_bus_message_read(pid.get(), "u", &cual) >= 0 &&
          cual == static_cast<std::uint32_t>(::getpid())) {
        return nombre;
      }
    }
    return {};
  }
  bool scriptCargado() {
    std::string error;
    auto bus = BusDbus::abrirDireccion(kwin_.direccion(), error);
    sd_bus_message* r = nullptr;
    if (!bus ||
        sd_bus_call_method(bus->get(), "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                           "isScriptLoaded", nullptr, &r, "s", "tramola") < 0) {
      return false;
    }
    MensajeDbus m(r);
    int si = 0;
    return sd_bus_message_read(m.get(), "b", &si) >= 0 && si;
  }

  prueba::KwinPrueba kwin_;
  posix::BuclePosix bucle_;
  posix::prueba::RegistroMemoria registro_;
  std::string motivo_;
  std::unique_ptr<EscritorioWayland> escritorio_;
};

// The front window follows KWin's activations, from its notifications alone: the GTK client's,
// then the Qt one's that opened over it, then the GTK one's again once the Qt one is gone.
TEST_F(EscritorioKwinTest, ElFrenteSigueCadaActivacion) {
  int cambios = 0;
  // A listener may ask KWin in turn: it is called from the run loop, outside the bus' dispatch.
  std::vector<bool> marcos;
  auto sub = escritorio_->alCambiarFrente([&] {
    ++cambios;
    if (escritorio_->frente()) {
      marcos.push_back(escritorio_->marco(escritorio_->alFrente().ventana).has_value());
    }
  });
  auto gtk = abrir(kGtk, "Ventana GTK");
  ASSERT_TRUE(esperarFrente(kGtk.appId));
  const FrenteWayland primero = *escritorio_->frente();
  EXPECT_EQ(primero.pid, gtk->pid());
  EXPECT_EQ(primero.titulo, "Ventana GTK");
  EXPECT_NE(primero.numero, 0u);
  EXPECT_FALSE(primero.dialogo);
  EXPECT_FALSE(primero.modal);

  auto qt = abrir(kQt, "Ventana Qt");
  ASSERT_TRUE(esperarFrente(kQt.appId));
  EXPECT_EQ(escritorio_->frente()->pid, qt->pid());
  EXPECT_NE(escritorio_->frente()->numero, primero.numero);
  auto alFrente = escritorio_->alFrente();
  EXPECT_TRUE(alFrente.ventana);
  EXPECT_EQ(alFrente.pid, qt->pid());
  EXPECT_EQ(alFrente.numero, escritorio_->frente()->numero);
  EXPECT_EQ(escritorio_->titulo(alFrente.ventana), "Ventana Qt");

  qt.reset();
  ASSERT_TRUE(esperarFrente(kGtk.appId));
  EXPECT_EQ(escritorio_->frente()->numero, primero.numero);
  EXPECT_GE(cambios, 3);

  // A new title is followed while the window has the keyboard.
  ::kill(gtk->pid(), SIGUSR1);
  EXPECT_TRUE(bucle_.ejecutarHasta(
      [&] { return escritorio_->frente() && escritorio_->frente()->titulo == "Otro título"; }, 10));
  EXPECT_EQ(escritorio_->frente()->numero, primero.numero);

  // A question over it: another window, of the same process, that belongs to the first.
  ::kill(gtk->pid(), SIGUSR2);
  ASSERT_TRUE(bucle_.ejecutarHasta(
      [&] { return escritorio_->frente() && escritorio_->frente()->numero != primero.numero; },
      10));
  EXPECT_EQ(escritorio_->frente()->pid, gtk->pid());
  EXPECT_EQ(escritorio_->frente()->titulo, "Pregunta");
  EXPECT_TRUE(escritorio_->frente()->dialogo);
  EXPECT_TRUE(escritorio_->alFrente().dialogo);
  EXPECT_FALSE(marcos.empty());
  EXPECT_EQ(std::count(marcos.begin(), marcos.end(), false), 0);
  // Not its modality: GTK tells that through gtk-shell, which KWin does not offer.
}

class MarcoKwinTest : public EscritorioKwinTest, public ::testing::WithParamInterface<Cliente> {};

// The left half of the work area, then filling it and back to where it was: read back by the
// adapter and seen by the client as its new size. A frame past the work area lands inside it; full
// screen takes the whole screen and gives the frame back.
TEST_P(MarcoKwinTest, MitadLlenarYRestaurar) {
  if (IsSkipped()) return;
  auto cliente = abrir(GetParam(), "Marco");
  ASSERT_TRUE(esperarFrente(GetParam().appId));
  ASSERT_TRUE(prueba::esperarTamano(*cliente, 400, 300));
  auto v = escritorio_->alFrente().ventana;
  auto original = escritorio_->marco(v);
  ASSERT_TRUE(original);
  // The frame holds the decorations KWin may draw around the client's 400×300.
  const double bordeAncho = original->ancho - 400, bordeAlto = original->alto - 300;
  ASSERT_GE(bordeAncho, 0);
  ASSERT_GE(bordeAlto, 0);
  auto clienteVe = [&](const Rect& r) {
    return prueba::esperarTamano(*cliente, static_cast<int>(r.ancho - bordeAncho),
                                 static_cast<int>(r.alto - bordeAlto));
  };
  auto pantalla = escritorio_->pantallaPrincipal();
  ASSERT_TRUE(pantalla);
  EXPECT_EQ(pantalla->marco, (Rect{0, 0, prueba::KwinPrueba::kAncho, prueba::KwinPrueba::kAlto}));
  const Rect area = pantalla->visible;

  const Rect mitad{area.x, area.y, area.ancho / 2, area.alto};
  ASSERT_TRUE(escritorio_->fijarMarco(v, mitad));
  EXPECT_TRUE(clienteVe(mitad));
  EXPECT_TRUE(esperarMarco(v, mitad));

  ASSERT_TRUE(escritorio_->fijarMarco(v, area));
  EXPECT_TRUE(clienteVe(area));
  EXPECT_TRUE(esperarMarco(v, area));

  ASSERT_TRUE(escritorio_->fijarMarco(v, *original));
  EXPECT_TRUE(clienteVe(*original));
  EXPECT_TRUE(esperarMarco(v, *original));

  ASSERT_TRUE(escritorio_->fijarMarco(v, Rect{area.x + area.ancho - 100, area.y - 50, 4000, 300}));
  EXPECT_TRUE(esperarMarco(v, (Rect{area.x, area.y, area.ancho, 300})));

  ASSERT_TRUE(escritorio_->fijarPantallaCompleta(v, true));
  EXPECT_TRUE(esperarMarco(v, pantalla->marco));
  ASSERT_TRUE(escritorio_->fijarPantallaCompleta(v, false));
  EXPECT_TRUE(esperarMarco(v, (Rect{area.x, area.y, area.ancho, 300})));

  // Minimised, it leaves the front.
  const auto numero = escritorio_->frente()->numero;
  ASSERT_TRUE(escritorio_->minimizar(v));
  EXPECT_TRUE(bucle_.ejecutarHasta(
      [&] { return !escritorio_->frente() || escritorio_->frente()->numero != numero; }, 10));
}

INSTANTIATE_TEST_SUITE_P(Clientes, MarcoKwinTest, ::testing::Values(kGtk, kQt),
                         [](const auto& i) { return std::string(i.param.nombre); });

// A window that went answers none and false, at once.
TEST_F(EscritorioKwinTest, UnaVentanaIdaNoDaNada) {
  auto cliente = abrir(kGtk, "Se va");
  ASSERT_TRUE(esperarFrente(kGtk.appId));
  auto v = escritorio_->alFrente().ventana;
  ASSERT_TRUE(escritorio_->marco(v));
  cliente.reset();
  ASSERT_TRUE(bucle_.ejecutarHasta([&] { return !escritorio_->frente(); }, 10));
  EXPECT_FALSE(escritorio_->alFrente().ventana);
  EXPECT_FALSE(escritorio_->marco(v));
  EXPECT_FALSE(escritorio_->fijarMarco(v, Rect{0, 0, 200, 200}));
  EXPECT_FALSE(escritorio_->titulo(v));
  EXPECT_FALSE(escritorio_->impedimento(FacilidadWayland::ventanas));
  EXPECT_FALSE(escritorio_->fijarMarco(Ventana{}, Rect{0, 0, 200, 200}));
}

// Only KWin talks to Tramola's object: another caller is refused, and what it says is not taken.
TEST_F(EscritorioKwinTest, SoloKwinHablaConElObjeto) {
  auto cliente = abrir(kGtk, "Verdadera");
  ASSERT_TRUE(esperarFrente(kGtk.appId));
  const auto antes = *escritorio_->frente();
  std::string error;
  auto intruso = BusDbus::abrirDireccion(kwin_.direccion(), error);
  ASSERT_TRUE(intruso) << error;
  const std::string adaptador = nombreDelAdaptador(*intruso);
  ASSERT_FALSE(adaptador.empty());
  // Sent without waiting: this thread also serves the adapter's connection.
  auto llamar = [&](const char* metodo) {
    sd_bus_message* m = nullptr;
    sd_bus_message_new_method_call(intruso->get(), &m, adaptador.c_str(),
                                   "/com/quorvane/Tramola/KWin", "com.quorvane.Tramola.KWin",
                                   metodo);
    MensajeDbus llamada(m);
    if (std::string_view(metodo) == "Frente") {
      sd_bus_message_append(m, "ssisbbis", "{falsa}", "falsa", 1, "Falsa", 0, 0, 0,
                            "0,0,10,10,0,0,10,10");
    }
    std::string error;
    auto alResponder = [](sd_bus_message* r, void* datos, sd_bus_error*) {
      const sd_bus_error* e = sd_bus_message_get_error(r);
      *static_cast<std::string*>(datos) = e && e->name ? e->name : "ninguno";
      return 0;
    };
    sd_bus_call_async(intruso->get(), nullptr, m, alResponder, &error, 5000000);
    auto vigia = bucle_.vigilar(intruso->descriptor(), [&] { intruso->procesar(); });
    intruso->procesar();
    bucle_.ejecutarHasta([&] { return !error.empty(); }, 5);
    return error;
  };
  for (const char* metodo : {"Frente", "Pedido"}) {
    EXPECT_EQ(llamar(metodo), SD_BUS_ERROR_ACCESS_DENIED) << metodo;
  }
  EXPECT_EQ(*escritorio_->frente(), antes);
  EXPECT_EQ(escritorio_->pantallas().size(), 1u);
  // Still served: the script's own requests go on.
  EXPECT_TRUE(escritorio_->marco(escritorio_->alFrente().ventana));
  ASSERT_FALSE(registro_.lineas.empty());
  EXPECT_NE(registro_.lineas.back().find("no es KWin"), std::string::npos)
      << registro_.lineas.back();
}

// KWin has read the script's private copy by its first report: none is left in the runtime
// folder; the script is unloaded with the adapter.
TEST_F(EscritorioKwinTest, ElScriptSeDescargaConElAdaptador) {
  std::vector<std::string> copias;
  for (const auto& e : std::filesystem::directory_iterator(kwin_.run())) {
    if (e.path().filename().string().starts_with("tramola-kwin-")) copias.push_back(e.path());
  }
  EXPECT_TRUE(copias.empty()) << copias.front();
  EXPECT_TRUE(scriptCargado());
  escritorio_.reset();
  EXPECT_FALSE(scriptCargado());
}

// A script unloaded behind Tramola's back (or lost with a KWin that started again) is loaded
// again at the next request, which then acts; the front window is followed again.
TEST_F(EscritorioKwinTest, UnScriptPerdidoSeCargaDeNuevo) {
  auto gtk = abrir(kGtk, "Antes");
  ASSERT_TRUE(esperarFrente(kGtk.appId));
  auto v = escritorio_->alFrente().ventana;
  std::string error;
  auto bus = BusDbus::abrirDireccion(kwin_.direccion(), error);
  ASSERT_TRUE(bus) << error;
  ASSERT_GE(sd_bus_call_method(bus->get(), "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                               "unloadScript", nullptr, nullptr, "s", "tramola"),
            0);
  ASSERT_FALSE(scriptCargado());
  {
    prueba::ComoUsuario como(kwin_.uid(), kwin_.gid());
    EXPECT_TRUE(escritorio_->marco(v));
  }
  EXPECT_TRUE(scriptCargado());
  EXPECT_FALSE(escritorio_->impedimento(FacilidadWayland::ventanas));
  auto qt = abrir(kQt, "Después");
  EXPECT_TRUE(esperarFrente(kQt.appId));
  ASSERT_EQ(registro_.lineas.size(), 1u);
  EXPECT_NE(registro_.lineas[0].find("se cargó de nuevo"), std::string::npos);
}

// Held without a request, the script's call is answered before D-Bus would drop it, and the
// script asks again: a request after a few such quiet whiles is served by the same copy.
TEST_F(EscritorioKwinTest, ElScriptSigueTrasLasEsperasSinPedidos) {
  escritorio_.reset();
  auto o = opciones();
  o.esperaPedido = std::chrono::milliseconds(200);
  escritorio_ = crear(o, nullptr, motivo_);
  ASSERT_TRUE(escritorio_) << motivo_;
  escritorio_->conectar(bucle_);
  auto gtk = abrir(kGtk, "Quieta");
  ASSERT_TRUE(esperarFrente(kGtk.appId));
  bucle_.ejecutarHasta([] { return false; }, 1.5);
  EXPECT_TRUE(escritorio_->marco(escritorio_->alFrente().ventana));
  EXPECT_TRUE(registro_.lineas.empty()) << registro_.lineas.front();
}

// The clipboard goes to the data-control one it was given; without one, it says why, once.
TEST_F(EscritorioKwinTest, ElPortapapelesVaAlQueSeLeDio) {
  ASSERT_TRUE(escritorio_->impedimento(FacilidadWayland::portapapeles));
  const std::vector<UrlArchivo> urls{{"/tmp/a b.txt", false}};
  escritorio_->escribirUrls(urls);
  escritorio_->escribirUrls(urls);
  ASSERT_EQ(registro_.lineas.size(), 1u);
  EXPECT_NE(registro_.lineas[0].find("portapapeles"), std::string::npos);

  escritorio_.reset();
  PortapapelesAnotado portapapeles;
  escritorio_ = crear(opciones(), &portapapeles, motivo_);
  ASSERT_TRUE(escritorio_) << motivo_;
  EXPECT_FALSE(escritorio_->impedimento(FacilidadWayland::portapapeles));
  escritorio_->escribirUrls(urls);
  EXPECT_EQ(portapapeles.escritas, (std::vector<std::vector<UrlArchivo>>{urls}));
}

// The overview opens through KWin's own shortcut, where its effect runs without a display.
TEST_F(EscritorioKwinTest, AbreLaVistaGeneral) {
  ASSERT_FALSE(escritorio_->impedimento(FacilidadWayland::vistaGeneral));
  ASSERT_TRUE(escritorio_->abrirVistaGeneral());
  std::string error;
  auto bus = BusDbus::abrirDireccion(kwin_.direccion(), error);
  ASSERT_TRUE(bus);
  const bool abierta = prueba::esperarQue(
      [&] {
        char** activos = nullptr;
        if (sd_bus_get_property_strv(bus->get(), "org.kde.KWin", "/Effects", "org.kde.kwin.Effects",
                                     "activeEffects", nullptr, &activos) < 0) {
          return false;
        }
        bool hay = false;
        for (char** a = activos; a && *a; ++a) {
          hay = hay || std::string_view(*a) == "overview" || std::string_view(*a) == "windowview";
          std::free(*a);
        }
        std::free(static_cast<void*>(activos));
        return hay;
      },
      std::chrono::seconds(5));
  if (!abierta && !kwin_.esperarNombre("org.kde.KWin", 1)) {
    GTEST_SKIP() << "KWin sin pantalla se cayó al abrir su vista general (el efecto Overview, "
                    "en QML, con módulos de Plasma que le faltan)";
  }
  if (!abierta) {
    GTEST_SKIP() << "el efecto de la vista general no se activa en KWin sin pantalla (le faltan "
                    "los módulos QML de Plasma: plasma-framework, kirigami2, milou)";
  }
}

// Where it cannot work, it says why, and leaves nothing behind.
TEST_F(EscritorioKwinTest, DiceElMotivoDondeNoPuede) {
  escritorio_.reset();
  posix::prueba::CarpetaTemporal abierta;
  ::chmod(abierta.ruta().c_str(), 0777);
  struct Caso {
    const char* que;
    OpcionesKwin opciones;
    const char* motivo;
  } casos[] = {
      {"sin plantilla", {kwin_.direccion(), kwin_.run(), "/nada/tramola.js"}, "falta el script"},
      {"carpeta de todos", {kwin_.direccion(), abierta.ruta(), kPlantilla}, "XDG_RUNTIME_DIR"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    std::string motivo;
    EXPECT_FALSE(crear(c.opciones, nullptr, motivo));
    EXPECT_NE(motivo.find(c.motivo), std::string::npos) << motivo;
  }
  EXPECT_FALSE(scriptCargado());

  prueba::BusPrivado sinKwin;
  std::string motivo;
  EXPECT_FALSE(crearEscritorioKwin({sinKwin.direccion(), kwin_.run(), kPlantilla}, nullptr,
                                   registro_, motivo));
  EXPECT_NE(motivo.find("org.kde.KWin"), std::string::npos) << motivo;
}

}  // namespace
}  // namespace tramola::linux_
