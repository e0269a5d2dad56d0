#include "backends/linux/servicio/canal_servicio.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <memory>
#include <optional>
#include <vector>

#include "backends/linux/servicio/eventos_servicio.h"
#include "backends/linux/servicio/servicio_falso.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/reloj_posix.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::linux_ {
namespace {

namespace pe = protocolo_entrada;
using Tipo = pe::Tipo;

bool contiene(const std::vector<std::string>& lineas, std::string_view texto) {
  for (const auto& l : lineas) {
    if (l.find(texto) != std::string::npos) return true;
  }
  return false;
}

// Where events go that are not the service's: kept, and asked for taps.
class EventosAnotados final : public Eventos {
 public:
  ManijaTap crearTap(UbicacionTap, OpcionTap, std::uint64_t, CallbackTap) override {
    ++taps;
    return nullptr;
  }
  void publicar(const Evento& e, UbicacionTap) override { publicados.push_back(e); }
  std::optional<Punto> posicionPuntero() override { return Punto{3, 4}; }
  std::vector<Evento> publicados;
  int taps = 0;
};

Evento evento(std::uint32_t tipo, std::int32_t tecla, Modificadores m = 0,
              std::u16string texto = {}, std::int64_t boton = 0) {
  Evento e;
  e.tipo = tipo;
  e.tecla = tecla;
  e.modificadores = m;
  e.texto = std::move(texto);
  e.boton = boton;
  return e;
}

// The application's end against a service played by the test, on the test thread's run loop.
class CanalServicioTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(servicio.escuchar()); }

  // Connects and trades the hellos.
  void conectar() {
    canal = std::make_unique<CanalServicio>(servicio.ruta(), bucle, bucle, registro);
    ASSERT_TRUE(servicio.aceptar());
    auto hola = servicio.recibir();
    ASSERT_TRUE(hola && hola->tipo == Tipo::hola && hola->numero == pe::kVersion);
    servicio.enviar(pe::hola());
    ASSERT_TRUE(bucle.ejecutarHasta([&] { return canal->conectado(); }, 2.0));
  }

  bool atenderHasta(const std::function<bool()>& listo) { return bucle.ejecutarHasta(listo, 2.0); }

  posix::BuclePosix bucle;
  posix::RelojPosix reloj;
  posix::prueba::RegistroMemoria registro;
  prueba::ServicioFalso servicio;
  std::unique_ptr<CanalServicio> canal;
};

// A service restarted (an upgrade, a crash) gets on its new connection what the application had
// asked for: the deadline, the keys with their generation, Caps Lock. Losing it is said once, and
// so is its return.
TEST_F(CanalServicioTest, ReconectaYRepiteLoPedido) {
  conectar();
  std::vector<bool> cambios;
  canal->oyentes().conexion = [&](bool si) { cambios.push_back(si); };
  canal->fijarPlazo(0.2);
  canal->fijarTeclas(7, {{KEY_F3, 0}, {KEY_2, kSuper}});
  canal->fijarBloqMayus(true);
  for (auto t : {Tipo::opciones, Tipo::fijarTeclas, Tipo::bloqMayus}) {
    auto m = servicio.recibir();
    ASSERT_TRUE(m) << static_cast<int>(t);
    EXPECT_EQ(m->tipo, t);
  }

  // Before a terminal's Ctrl+Z stops the application: no key at all, then the kept ones again.
  canal->apartarTeclas(true);
  canal->apartarTeclas(false);
  auto apartadas = servicio.recibir();
  ASSERT_TRUE(apartadas && apartadas->tipo == Tipo::fijarTeclas);
  EXPECT_TRUE(apartadas->combinaciones.empty());
  EXPECT_EQ(servicio.recibir()->combinaciones.size(), 2u);

  servicio.cerrarCliente();
  ASSERT_TRUE(atenderHasta([&] { return !canal->conectado(); }));
  EXPECT_TRUE(contiene(registro.lineas, "tramola-entrada) se cerró"));
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return servicio.aceptar(0.01); }, 3.0));
  EXPECT_EQ(servicio.recibir()->tipo, Tipo::hola);
  auto opciones = servicio.recibir();
  ASSERT_TRUE(opciones && opciones->tipo == Tipo::opciones);
  EXPECT_DOUBLE_EQ(opciones->plazo, 0.2);
  auto teclas = servicio.recibir();
  ASSERT_TRUE(teclas && teclas->tipo == Tipo::fijarTeclas);
  EXPECT_EQ(teclas->numero, 7u);
  EXPECT_EQ(teclas->combinaciones, (std::vector<pe::Combinacion>{{KEY_F3, 0}, {KEY_2, kSuper}}));
  auto mayus = servicio.recibir();
  ASSERT_TRUE(mayus && mayus->tipo == Tipo::bloqMayus && mayus->si);
  servicio.enviar(pe::hola());
  ASSERT_TRUE(atenderHasta([&] { return canal->conectado(); }));
  EXPECT_EQ(cambios, (std::vector<bool>{false, true}));
  EXPECT_TRUE(contiene(registro.lineas, "ya contesta"));
}

// Absent, the service is said once with the whole fix, and tried again until it comes; one that
// closes before its hello (its peer checks refused this process) is said as such; one of another
// version too.
TEST_F(CanalServicioTest, AusenteORechazaDiceElArreglo) {
  servicio.dejarDeEscuchar();
  canal = std::make_unique<CanalServicio>(servicio.ruta(), bucle, bucle, registro);
  bucle.ejecutarHasta([] { return false; }, 3 * CanalServicio::kPausaMinima);
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_TRUE(contiene(registro.lineas, "no está corriendo"));
  EXPECT_TRUE(contiene(registro.lineas, "sudo systemctl enable --now tramola-entrada.socket"));
  EXPECT_TRUE(contiene(registro.lineas, "grupo tramola"));

  ASSERT_TRUE(servicio.escuchar());
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return servicio.aceptar(0.01); }, 5.0));
  servicio.cerrarCliente();  // refused before a byte is read
  ASSERT_TRUE(atenderHasta([&] { return registro.lineas.size() == 2; }));
  EXPECT_TRUE(contiene(registro.lineas, "rechazó la conexión"));

  ASSERT_TRUE(bucle.ejecutarHasta([&] { return servicio.aceptar(0.01); }, 5.0));
  servicio.enviar(pe::registro("x"));  // before a hello: only log lines count
  auto hola = pe::hola();
  hola[1] = 9;  // another version
  servicio.enviar(hola);
  ASSERT_TRUE(atenderHasta([&] { return registro.lineas.size() >= 4; }));
  EXPECT_TRUE(contiene(registro.lineas, "otra versión"));
  EXPECT_FALSE(canal->conectado());
}

// The tap that may swallow: the keys of interest go as the service's (no Fn, which Linux never
// sees), each request is decided by the callback with the key's own fields and answered at once,
// F5 with the reload rule passes by itself in a browser, a request past the deadline is passed
// undecided, a deadline passed reaches the engine as the platform's time-out notice (and enabling
// the tap again tells the service, which asks nothing more until then), and a dropped tap takes
// nothing.
TEST_F(CanalServicioTest, ElTapDecideLosPedidos) {
  conectar();
  EventosServicio eventos(*canal, reloj, registro);
  bool navegador = false;
  eventos.opciones().navegadorAlFrente = [&] { return navegador; };
  std::vector<Evento> vistos;
  std::vector<std::uint32_t> avisos;
  auto tap = eventos.crearTap(UbicacionTap::sesion, OpcionTap::puedeTragar, 0,
                              [&](std::uint32_t tipo, const Evento& e) {
                                if (esAvisoTapDeshabilitado(tipo)) {
                                  avisos.push_back(tipo);
                                  return Veredicto::pasar;
                                }
                                vistos.push_back(e);
                                if (e.tecla != KEY_2) return Veredicto::pasar;
                                // As the engine does: the action queued, run after this returns.
                                bucle.publicar([&] { canal->escribir({{KEY_2, kMayus}}); });
                                return Veredicto::tragar;
                              });
  ASSERT_TRUE(tap);
  EXPECT_EQ(servicio.recibirTipo(Tipo::opciones)->plazo, 0.3);
  tap->fijarTeclasDeInteres({{KEY_2, kSuper, false}, {KEY_F5, 0, true}, {KEY_F1, kFn, false}});
  auto teclas = servicio.recibirTipo(Tipo::fijarTeclas);
  ASSERT_TRUE(teclas);
  EXPECT_EQ(teclas->combinaciones, (std::vector<pe::Combinacion>{{KEY_2, kSuper}, {KEY_F5, 0}}));

  auto pedir = [&](std::uint64_t id, std::uint16_t tecla, Modificadores m, double hace) {
    pe::Pedido p{id, teclas->numero, tecla, m, reloj.monotonico() - hace, 4, false};
    servicio.enviar(pe::pedido(p));
    bucle.ejecutarHasta([] { return false; }, 0.02);
    return servicio.recibirTipo(Tipo::veredicto);
  };
  // What the taken press' action typed comes before its verdict.
  servicio.enviar(pe::pedido({1, teclas->numero, KEY_2, kSuper, reloj.monotonico(), 4, false}));
  bucle.ejecutarHasta([] { return false; }, 0.02);
  auto escrito = servicio.recibir();
  ASSERT_TRUE(escrito);
  EXPECT_EQ(escrito->tipo, Tipo::escribir);
  auto v = servicio.recibir();
  ASSERT_TRUE(v && v->tipo == Tipo::veredicto);
  EXPECT_EQ(v->numero, 1u);
  EXPECT_TRUE(v->si);
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0].tipo, tipo_evento::kTeclaAbajo);
  EXPECT_EQ(vistos[0].tecla, KEY_2);
  EXPECT_EQ(vistos[0].modificadores, kSuper);
  EXPECT_EQ(vistos[0].dispositivo, 4);

  navegador = true;
  v = pedir(2, KEY_F5, 0, 0);
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->si);
  EXPECT_EQ(vistos.size(), 1u);

  v = pedir(3, KEY_2, kSuper, 0.5);  // passed by the service already
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->si);
  EXPECT_EQ(vistos.size(), 1u);

  servicio.enviar(pe::vencido(9));
  ASSERT_TRUE(atenderHasta([&] { return !avisos.empty(); }));
  EXPECT_EQ(avisos[0], tipo_evento::kTapDeshabilitadoPorTiempo);
  // Enabled again, as the engine does on the notice: the service hears from the application.
  tap->habilitar(true);
  EXPECT_TRUE(servicio.recibirTipo(Tipo::opciones));

  tap.reset();
  auto ultimas = servicio.recibirTipo(Tipo::fijarTeclas);
  ASSERT_TRUE(ultimas);
  EXPECT_GT(ultimas->numero, teclas->numero);
  EXPECT_TRUE(ultimas->combinaciones.empty());
}

// The tap that listens hears a modifier's change with its key and the modifiers after it, and of
// any other key only that one went down: what the lone Super needs.
TEST_F(CanalServicioTest, LaEscuchaOyeModificadores) {
  conectar();
  EventosServicio eventos(*canal, reloj, registro);
  std::vector<Evento> oidos;
  auto tap = eventos.crearTap(UbicacionTap::sesion, OpcionTap::soloEscucha, 0,
                              [&](std::uint32_t, const Evento& e) {
                                oidos.push_back(e);
                                return Veredicto::pasar;
                              });
  ASSERT_TRUE(tap);
  servicio.enviar(pe::oido({KEY_LEFTMETA, true, kSuper}));
  servicio.enviar(pe::oido({0, true, kSuper}));
  servicio.enviar(pe::oido({KEY_LEFTMETA, false, 0}));
  ASSERT_TRUE(atenderHasta([&] { return oidos.size() == 3; }));
  EXPECT_EQ(oidos[0].tipo, tipo_evento::kModificadores);
  EXPECT_EQ(oidos[0].tecla, KEY_LEFTMETA);
  EXPECT_EQ(oidos[0].modificadores, kSuper);
  EXPECT_EQ(oidos[1].tipo, tipo_evento::kTeclaAbajo);
  EXPECT_EQ(oidos[1].tecla, -1);
  EXPECT_EQ(oidos[2].modificadores, 0u);
  EXPECT_GT(oidos[2].tiempo, 0);
}

// What Tramola posts: media keys and the middle click raw, a combination typed whole on its
// press, "@" as the session's layout types it (Shift+2 on us, AltGr+2 on latam), and,
// with the service away, everything to the other output.
TEST_F(CanalServicioTest, PublicaPorLosDispositivosDelServicio) {
  conectar();
  EventosAnotados resto;
  EventosServicio eventos(*canal, reloj, registro, &resto);
  std::string error;
  auto us = MapaTeclado::desdeNombres({"us", "", "", ""}, error);
  auto latam = MapaTeclado::desdeNombres({"latam", "", "", ""}, error);
  if (!us || !latam) GTEST_SKIP() << "sin xkb-data: " << error;
  const MapaTeclado* mapa = us.get();
  eventos.opciones().buscarCaracter = [&](char32_t c) { return mapa->buscar(c); };

  auto publicar = [&](std::uint32_t tipo, std::int32_t tecla, Modificadores m,
                      std::u16string texto = {}, std::int64_t boton = 0) {
    Evento e;
    e.tipo = tipo;
    e.tecla = tecla;
    e.modificadores = m;
    e.texto = std::move(texto);
    e.boton = boton;
    e.datosUsuario = kMarcaPropia;
    eventos.publicar(e, UbicacionTap::hid);
  };
  auto recibido = [&] {
    auto m = servicio.recibir(0.5);
    return m ? m->tipo == Tipo::emitir     ? "emitir"
               : m->tipo == Tipo::escribir ? "escribir"
                                           : "otro"
             : "nada";
  };
  namespace te = tipo_evento;
  publicar(te::kTeclaAbajo, KEY_VOLUMEUP, kSuper);
  auto m = servicio.recibir();
  ASSERT_TRUE(m && m->tipo == Tipo::emitir);
  EXPECT_EQ(m->pulsos, (std::vector<pe::Pulso>{{KEY_VOLUMEUP, 1}}));
  publicar(te::kOtroAbajo, 0, 0, {}, 2);
  publicar(te::kOtroArriba, 0, 0, {}, 2);
  EXPECT_EQ(servicio.recibir()->pulsos, (std::vector<pe::Pulso>{{BTN_MIDDLE, 1}}));
  EXPECT_EQ(servicio.recibir()->pulsos, (std::vector<pe::Pulso>{{BTN_MIDDLE, 0}}));

  publicar(te::kTeclaAbajo, KEY_R, kSuper | kFn);
  publicar(te::kTeclaArriba, KEY_R, kSuper | kFn);
  m = servicio.recibir();
  ASSERT_TRUE(m && m->tipo == Tipo::escribir);
  EXPECT_EQ(m->combinaciones, (std::vector<pe::Combinacion>{{KEY_R, kSuper}}));

  publicar(te::kTeclaAbajo, KEY_A, 0, u"@");
  publicar(te::kTeclaArriba, KEY_A, 0, u"@");
  EXPECT_EQ(servicio.recibir()->combinaciones, (std::vector<pe::Combinacion>{{KEY_2, kMayus}}));
  EXPECT_STREQ(recibido(), "nada");  // the releases had nothing to send

  mapa = latam.get();
  publicar(te::kTeclaAbajo, KEY_A, 0, u"@");
  EXPECT_EQ(servicio.recibir()->combinaciones, (std::vector<pe::Combinacion>{{KEY_2, kAltGr}}));

  publicar(te::kTeclaAbajo, KEY_A, 0, u"中");  // none on latam
  EXPECT_STREQ(recibido(), "nada");
  EXPECT_TRUE(contiene(registro.lineas, "no tiene tecla para el carácter"));

  EXPECT_EQ(eventos.posicionPuntero(), (Punto{3, 4}));
  servicio.cerrarCliente();
  ASSERT_TRUE(atenderHasta([&] { return !canal->conectado(); }));
  publicar(te::kTeclaAbajo, KEY_MUTE, 0);
  ASSERT_EQ(resto.publicados.size(), 1u);
  EXPECT_EQ(resto.publicados[0].tecla, KEY_MUTE);
}

// On X11 only the clicks and media keys are the service's; typed text, combinations and the taps
// stay X11's, and so does everything while the service is away.
TEST_F(CanalServicioTest, EnX11SoloLosClicksYLasTeclasMultimediaVanPorElServicio) {
  conectar();
  EventosAnotados x11;
  SalidaServicio salida(*canal, x11);
  namespace te = tipo_evento;
  struct Caso {
    Evento e;
    std::vector<pe::Pulso> alServicio;  // empty: to X11
  };
  const std::vector<Caso> casos = {
      {evento(te::kTeclaAbajo, KEY_VOLUMEUP), {{KEY_VOLUMEUP, 1}}},
      {evento(te::kTeclaArriba, KEY_BRIGHTNESSDOWN), {{KEY_BRIGHTNESSDOWN, 0}}},
      {evento(te::kOtroAbajo, 0, 0, {}, 2), {{BTN_MIDDLE, 1}}},
      {evento(te::kIzquierdoArriba, 0), {{BTN_LEFT, 0}}},
      {evento(te::kTeclaAbajo, KEY_A, 0, u"@"), {}},
      {evento(te::kTeclaAbajo, KEY_R, kSuper), {}},
      {evento(te::kTeclaArriba, KEY_R, kSuper), {}},
  };
  std::size_t aX11 = 0;
  for (const auto& c : casos) {
    salida.publicar(c.e, UbicacionTap::hid);
    if (c.alServicio.empty()) {
      ASSERT_EQ(x11.publicados.size(), ++aX11) << c.e.tipo << " " << c.e.tecla;
      EXPECT_EQ(x11.publicados.back().tecla, c.e.tecla);
    } else {
      auto m = servicio.recibir();
      ASSERT_TRUE(m && m->tipo == Tipo::emitir) << c.e.tipo << " " << c.e.tecla;
      EXPECT_EQ(m->pulsos, c.alServicio);
    }
  }
  EXPECT_EQ(x11.publicados.size(), aX11);
  EXPECT_EQ(salida.crearTap(UbicacionTap::hid, OpcionTap::puedeTragar, 0, nullptr), nullptr);
  EXPECT_EQ(x11.taps, 1);
  EXPECT_EQ(salida.posicionPuntero(), (Punto{3, 4}));

  servicio.cerrarCliente();
  ASSERT_TRUE(atenderHasta([&] { return !canal->conectado(); }));
  salida.publicar(evento(te::kOtroAbajo, 0, 0, {}, 2), UbicacionTap::hid);
  ASSERT_EQ(x11.publicados.size(), aX11 + 1);
  EXPECT_EQ(x11.publicados.back().tipo, te::kOtroAbajo);
}

// Caps Lock on press is the service's to do: asked for with no delay, let go with the system's
// and when Tramola stops.
TEST_F(CanalServicioTest, BloqMayusEnElServicio) {
  conectar();
  {
    BloqMayusServicio mayus(*canal);
    mayus.fijar(0);
    auto m = servicio.recibirTipo(Tipo::bloqMayus);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->si);
  }
  auto m = servicio.recibirTipo(Tipo::bloqMayus);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->si);
}

}  // namespace
}  // namespace tramola::linux_
