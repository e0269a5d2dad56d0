// The sway adapter on a headless sway of its own, with a GTK and a Qt window in it: the front
// window as sway's events tell it, the verbs read back through the adapter and through sway's
// own tree, the screens with their work areas. Skipped where sway or a client cannot start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/linux/wayland/sway_prueba.h"
#include "backends/linux/wayland/wlroots/escritorio_wlroots.h"
#include "backends/posix/bucle_posix.h"

namespace tramola::linux_ {
namespace {

using nlohmann::json;
namespace prueba = linux_::prueba;

constexpr const char* kPython = "/usr/bin/python3";

struct Cliente {
  const char* nombre;
  std::vector<std::string> argv;
  std::string appId;
  std::vector<std::string> entorno;
};

std::vector<Cliente> clientes() {
  return {
      {"GTK",
       {kPython, CLIENTE_GTK, "org.tramola.PruebaGtk", "Ventana GTK"},
       "org.tramola.PruebaGtk",
       {"GDK_BACKEND=wayland"}},
      {"Qt",
       {CLIENTE_QT, "org.tramola.PruebaQt", "Ventana Qt"},
       "org.tramola.PruebaQt",
       {"QT_QPA_PLATFORM=wayland"}},
  };
}

bool hayGtk() {
  return prueba::existe(kPython) &&
         ::access("/usr/lib/x86_64-linux-gnu/girepository-1.0/Gtk-3.0.typelib", R_OK) == 0;
}

// The node of sway's tree with the container id `id`.
const json* nodo(const json& n, std::uint32_t id) {
  if (n.value("id", 0U) == id) return &n;
  for (const char* hijos : {"nodes", "floating_nodes"}) {
    if (!n.contains(hijos)) continue;
    for (const auto& h : n[hijos]) {
      if (const json* r = nodo(h, id)) return r;
    }
  }
  return nullptr;
}

class WlrootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sway_.motivo().empty()) GTEST_SKIP() << sway_.motivo();
    for (const auto& v : sway_.entorno()) {
      auto igual = v.find('=');
      variables_.push_back(std::make_unique<posix::prueba::VariableEntorno>(
          std::string(v.substr(0, igual)).c_str(), v.substr(igual + 1)));
    }
    std::string motivo;
    {
      // As Tramola runs: the user's own process, whose peer check takes sway's socket.
      prueba::ComoUsuario como(sway_.usuario());
      escritorio_ = EscritorioWlroots::crear(registro_, motivo);
    }
    ASSERT_TRUE(escritorio_) << motivo;
    escritorio_->conectar(bucle_);
  }
  void TearDown() override {
    escritorio_.reset();
    variables_.clear();
  }
  std::unique_ptr<prueba::Hijo> abrir(const Cliente& c) {
    auto entorno = sway_.entorno();
    entorno.insert(entorno.end(), c.entorno.begin(), c.entorno.end());
    return std::make_unique<prueba::Hijo>(sway_.comoUsuario(c.argv), entorno, true, true);
  }
  // Waits until the client has drawn itself at a size sway gave it, other than the one it asked
  // for: a window that just appeared still commits its own size, which sway then takes for a
  // floating window, as it would from a window resizing itself.
  bool dibujada(prueba::Hijo& cliente) {
    for (int i = 0; i < 100; ++i) {
      auto linea = cliente.primeraLinea(0.2);
      if (linea && *linea != "320 200") return true;
    }
    return false;
  }
  // Serves the loop while it waits: what sway sends is read only there.
  bool esperar(const std::function<bool()>& f, int segundos = 20) {
    return prueba::esperarQue(
        [&] {
          bucle_.atender();
          return f();
        },
        std::chrono::seconds(segundos));
  }
  bool alFrenteEsta(const std::string& appId) {
    const auto& f = escritorio_->frente();
    return f && f->appId == appId;
  }
  // The frame sway's own tree gives the container.
  std::optional<Rect> marcoEnElArbol(std::uint32_t id) {
    auto arbol = sway_.consultar("get_tree");
    if (!arbol) return std::nullopt;
    const json* n = nodo(*arbol, id);
    if (!n) return std::nullopt;
    // Its "rect" without the title bar, which "deco_rect" gives.
    const auto& r = (*n)["rect"];
    const double titulo = (*n)["deco_rect"]["height"].get<double>();
    return Rect{r["x"].get<double>(), r["y"].get<double>() - titulo, r["width"].get<double>(),
                r["height"].get<double>() + titulo};
  }
  // Sets the front window's frame and waits until sway shows it there, through the adapter and
  // through sway's tree.
  void fijarYComprobar(const Ventana& v, std::uint32_t numero, const Rect& r) {
    ASSERT_TRUE(escritorio_->fijarMarco(v, r));
    std::optional<Rect> leido;
    EXPECT_TRUE(esperar([&] { return (leido = escritorio_->marco(v)) == r; }, 10))
        << "el marco quedó en " << (leido ? leido->x : -1) << "," << (leido ? leido->y : -1) << " "
        << (leido ? leido->ancho : -1) << "×" << (leido ? leido->alto : -1);
    EXPECT_EQ(marcoEnElArbol(numero), r);
  }

  prueba::SwayPrueba sway_;
  std::vector<std::unique_ptr<posix::prueba::VariableEntorno>> variables_;
  posix::BuclePosix bucle_;
  posix::prueba::RegistroMemoria registro_;
  std::unique_ptr<EscritorioWlroots> escritorio_;
};

TEST_F(WlrootsTest, ElFrenteEsElClienteConSuPidYSigueAlFoco) {
  if (!hayGtk()) GTEST_SKIP() << "falta GTK 3 para Python (python3-gi, gir1.2-gtk-3.0)";
  EXPECT_FALSE(escritorio_->frente()) << "ninguna ventana todavía";
  int cambios = 0;
  auto suscripcion = escritorio_->alCambiarFrente([&] { ++cambios; });
  const auto cs = clientes();
  auto gtk = abrir(cs[0]);
  ASSERT_TRUE(esperar([&] { return alFrenteEsta(cs[0].appId); })) << "la ventana GTK no llegó";
  EXPECT_EQ(escritorio_->frente()->pid, gtk->pid());
  EXPECT_EQ(escritorio_->frente()->titulo, "Ventana GTK");
  auto qt = abrir(cs[1]);
  ASSERT_TRUE(esperar([&] { return alFrenteEsta(cs[1].appId); })) << "la ventana Qt no llegó";
  EXPECT_EQ(escritorio_->frente()->pid, qt->pid());
  const VentanaAlFrente vqt = escritorio_->alFrente();
  EXPECT_EQ(vqt.pid, qt->pid());
  EXPECT_EQ(vqt.numero, escritorio_->frente()->numero);
  EXPECT_EQ(escritorio_->titulo(vqt.ventana), "Ventana Qt");

  // The focus moved by sway itself, as a click or the user's key would.
  ASSERT_TRUE(sway_.ordenar("[app_id=org.tramola.PruebaGtk] focus"));
  ASSERT_TRUE(esperar([&] { return alFrenteEsta(cs[0].appId); }));
  EXPECT_EQ(escritorio_->frente()->pid, gtk->pid());
  // A window that is not in front still answers by its handle.
  EXPECT_EQ(escritorio_->titulo(vqt.ventana), "Ventana Qt");
  // An empty workspace has no front window.
  ASSERT_TRUE(sway_.ordenar("workspace 9"));
  ASSERT_TRUE(esperar([&] { return !escritorio_->frente(); }));
  EXPECT_GE(cambios, 4);
  suscripcion.quitar();
  const int antes = cambios;
  ASSERT_TRUE(sway_.ordenar("workspace 1"));
  ASSERT_TRUE(esperar([&] { return escritorio_->frente().has_value(); }));
  EXPECT_EQ(cambios, antes) << "avisó tras soltar la suscripción";

  // The front window closed: none is left to name until another takes the focus.
  qt.reset();
  ASSERT_TRUE(sway_.ordenar("[app_id=org.tramola.PruebaGtk] focus"));
  gtk.reset();
  EXPECT_TRUE(esperar([&] { return !escritorio_->frente(); }));
}

TEST_F(WlrootsTest, LasPantallasTienenSuAreaSinLaBarra) {
  std::vector<Pantalla> ps;
  // swaybar takes its place a moment after sway starts.
  esperar([&] {
    ps = escritorio_->pantallas();
    return ps.size() == 1 && ps[0].visible.y > 0;
  });
  ASSERT_EQ(ps.size(), 1U);
  EXPECT_EQ(ps[0].marco, (Rect{0, 0, 1280, 800}));
  // swaybar takes the top: the work area starts below it and ends with the output.
  EXPECT_GT(ps[0].visible.y, 0);
  EXPECT_EQ(ps[0].visible.y + ps[0].visible.alto, 800);
  EXPECT_EQ(ps[0].visible.x, 0);
  EXPECT_EQ(ps[0].visible.ancho, 1280);
  EXPECT_EQ(escritorio_->pantallaPrincipal(), ps[0]);
}

// Each client to the left half of the work area, filled and restored, as the window keys do.
TEST_F(WlrootsTest, MitadIzquierdaLlenarYRestaurar) {
  for (const auto& c : clientes()) {
    SCOPED_TRACE(c.nombre);
    if (c.nombre == std::string("GTK") && !hayGtk()) continue;
    auto cliente = abrir(c);
    ASSERT_TRUE(esperar([&] { return alFrenteEsta(c.appId); })) << "la ventana no llegó";
    ASSERT_TRUE(dibujada(*cliente)) << "la ventana no se dibujó";
    const VentanaAlFrente v = escritorio_->alFrente();
    ASSERT_TRUE(v.ventana);
    auto antes = escritorio_->marco(v.ventana);
    ASSERT_TRUE(antes);
    auto pantalla = escritorio_->pantallaPrincipal();
    ASSERT_TRUE(pantalla);
    const Rect area = pantalla->visible;
    fijarYComprobar(v.ventana, v.numero, {area.x, area.y, area.ancho / 2, area.alto});
    fijarYComprobar(v.ventana, v.numero, area);
    fijarYComprobar(v.ventana, v.numero, *antes);
    cliente.reset();
    EXPECT_TRUE(esperar([&] { return !escritorio_->marco(v.ventana); }))
        << "una ventana cerrada todavía tiene marco";
    EXPECT_FALSE(escritorio_->fijarMarco(v.ventana, area)) << "una ventana cerrada se movió";
  }
  EXPECT_EQ(escritorio_->ventanasVivas(), 0);
}

TEST_F(WlrootsTest, PantallaCompletaYMinimizarAlScratchpad) {
  const auto c = clientes()[1];
  auto cliente = abrir(c);
  ASSERT_TRUE(esperar([&] { return alFrenteEsta(c.appId); }));
  const VentanaAlFrente v = escritorio_->alFrente();
  auto estado = [&](const char* clave) {
    auto arbol = sway_.consultar("get_tree");
    const json* n = arbol ? nodo(*arbol, v.numero) : nullptr;
    return n ? (*n)[clave] : json();
  };
  ASSERT_TRUE(escritorio_->fijarPantallaCompleta(v.ventana, true));
  EXPECT_TRUE(esperar([&] { return estado("fullscreen_mode") == 1; }));
  ASSERT_TRUE(escritorio_->fijarPantallaCompleta(v.ventana, false));
  EXPECT_TRUE(esperar([&] { return estado("fullscreen_mode") == 0; }));
  ASSERT_TRUE(escritorio_->minimizar(v.ventana));
  EXPECT_TRUE(esperar([&] { return estado("scratchpad_state") != "none"; }));
  // Hidden, and no other window to take the keyboard.
  EXPECT_TRUE(esperar([&] { return !escritorio_->frente(); }));
}

TEST_F(WlrootsTest, LoQueSwayNoTieneLoDiceEnUnaLinea) {
  EXPECT_FALSE(escritorio_->abrirVistaGeneral());
  EXPECT_TRUE(escritorio_->impedimento(FacilidadWayland::vistaGeneral));
  EXPECT_FALSE(escritorio_->impedimento(FacilidadWayland::frente));
  EXPECT_FALSE(escritorio_->impedimento(FacilidadWayland::ventanas));
  // sway 1.7 offers wlroots' data control.
  EXPECT_FALSE(escritorio_->impedimento(FacilidadWayland::portapapeles))
      << *escritorio_->impedimento(FacilidadWayland::portapapeles);
}

// Another wlroots compositor, played by sway without its IPC: the front window from the
// foreign-toplevel list, full screen through it, and the frames it cannot set said so.
TEST(WlrootsSinIpc, ElFrenteSaleDeLaListaDeVentanas) {
  prueba::SwayPrueba sway;
  if (!sway.motivo().empty()) GTEST_SKIP() << sway.motivo();
  // The session's environment, as the clients have it, without sway's socket.
  std::vector<std::unique_ptr<posix::prueba::VariableEntorno>> variables;
  for (const auto& v : sway.entorno()) {
    auto igual = v.find('=');
    variables.push_back(std::make_unique<posix::prueba::VariableEntorno>(
        std::string(v.substr(0, igual)).c_str(), v.substr(igual + 1)));
  }
  posix::prueba::VariableEntorno sinIpc("SWAYSOCK", std::nullopt);
  posix::prueba::VariableEntorno escritorio("XDG_CURRENT_DESKTOP", std::nullopt);
  posix::BuclePosix bucle;
  posix::prueba::RegistroMemoria registro;
  std::string motivo;
  auto e = crearEscritorioWlroots(registro, motivo);
  ASSERT_TRUE(e) << motivo;
  EXPECT_EQ(e->nombre(), "wlroots");
  e->conectar(bucle);
  auto esperar = [&](const std::function<bool()>& f) {
    return prueba::esperarQue([&] {
      bucle.atender();
      return f();
    });
  };
  auto alFrente = [&](const std::string& id) { return e->frente() && e->frente()->appId == id; };
  auto entorno = sway.entorno();
  entorno.push_back("QT_QPA_PLATFORM=wayland");
  prueba::Hijo qt(sway.comoUsuario({CLIENTE_QT, "org.tramola.PruebaQt", "Ventana Qt"}), entorno,
                  false, true);
  ASSERT_TRUE(esperar([&] { return alFrente("org.tramola.PruebaQt"); }));
  EXPECT_EQ(e->frente()->titulo, "Ventana Qt");
  EXPECT_EQ(e->frente()->pid, 0) << "la lista de ventanas no da el proceso";
  const VentanaAlFrente v = e->alFrente();
  EXPECT_EQ(e->titulo(v.ventana), "Ventana Qt");
  if (hayGtk()) {
    auto entornoGtk = sway.entorno();
    entornoGtk.push_back("GDK_BACKEND=wayland");
    prueba::Hijo gtk(
        sway.comoUsuario({kPython, CLIENTE_GTK, "org.tramola.PruebaGtk", "Ventana GTK"}),
        entornoGtk, false, true);
    ASSERT_TRUE(esperar([&] { return alFrente("org.tramola.PruebaGtk"); }));
    ASSERT_TRUE(sway.ordenar("[app_id=org.tramola.PruebaQt] focus"));
    ASSERT_TRUE(esperar([&] { return alFrente("org.tramola.PruebaQt"); }));
  }
  ASSERT_TRUE(e->fijarPantallaCompleta(v.ventana, true));
  EXPECT_TRUE(esperar([&] {
    auto arbol = sway.consultar("get_tree");
    if (!arbol) return false;
    const json* n = nullptr;
    std::function<void(const json&)> buscar = [&](const json& x) {
      if (x.value("app_id", json()).is_string() && x["app_id"] == "org.tramola.PruebaQt") n = &x;
      for (const char* h : {"nodes", "floating_nodes"}) {
        if (x.contains(h)) {
          for (const auto& y : x[h]) buscar(y);
        }
      }
    };
    buscar(*arbol);
    return n && (*n)["fullscreen_mode"] == 1;
  }));
  EXPECT_FALSE(e->fijarMarco(v.ventana, {0, 0, 100, 100}));
  EXPECT_TRUE(e->impedimento(FacilidadWayland::ventanas));
  EXPECT_FALSE(e->impedimento(FacilidadWayland::frente));
  EXPECT_FALSE(e->impedimento(FacilidadWayland::portapapeles));
  qt.terminar();
  EXPECT_TRUE(esperar([&] { return !alFrente("org.tramola.PruebaQt"); }));
}

TEST(WlrootsSinSway, SinSwaysockDiceQueNoEsSway) {
  posix::prueba::VariableEntorno sin("SWAYSOCK", std::nullopt);
  posix::prueba::VariableEntorno sinWayland("WAYLAND_DISPLAY", "/nonexistent/wayland-9");
  posix::prueba::RegistroMemoria registro;
  std::string motivo;
  EXPECT_FALSE(crearEscritorioWlroots(registro, motivo));
  EXPECT_NE(motivo.find("SWAYSOCK"), std::string::npos) << motivo;
  posix::prueba::VariableEntorno otro("SWAYSOCK", "/nonexistent/sway-ipc.sock");
  EXPECT_FALSE(crearEscritorioWlroots(registro, motivo));
  EXPECT_NE(motivo.find("/nonexistent/sway-ipc.sock"), std::string::npos) << motivo;
}

}  // namespace
}  // namespace tramola::linux_
