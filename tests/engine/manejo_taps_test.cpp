/*
 * Feeds synthetic input events to the event taps and checks which ones reach the application and
 * what work the others set off. Small builders make bare events and trackpad frames; a test starts
 * the app of the `BancoTeclado` fixture, moves the simulated clock of `e` and injects events one
 * at a time. `inyectar` answers whether the event was delivered, while `acciones` collects the
 * work done, which `ejecutadas()` returns after letting the queue run. Clock, settings and that
 * list last for the whole test, so table cases clear the list or leave time between them.
 */
#include "engine/manejo_taps.h"

#include <gmock/gmock.h>

#include "banco_teclado.h"

namespace tramola::prueba {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

Evento suceso(std::uint32_t tipo) {
  Evento ev;
  ev.tipo = tipo;
  return ev;
}

// A non-zero `momentum` puts the scroll under a longer hold: the timeline test expects it still
// withheld 2.4 s after a lift, where a plain one passes after 0.4 s.
Evento rueda(std::int64_t momentum) {
  Evento ev = suceso(tipo_evento::kRueda);
  ev.faseMomentum = momentum;
  return ev;
}

Evento raton(std::uint32_t tipo, double x, double y, Modificadores mods = 0) {
  Evento ev = suceso(tipo);
  ev.ubicacion = {x, y};
  ev.modificadores = mods;
  return ev;
}

// `mods` is the state after the change, so a press of ⌘ carries kSuper and its release carries 0;
// there is no separate type for the two.
Evento modificadores(std::int32_t tecla, Modificadores mods) {
  Evento ev = suceso(tipo_evento::kModificadores);
  ev.tecla = tecla;
  ev.modificadores = mods;
  return ev;
}

// As Tramola posts it: marked as its own.
Evento propio(Evento ev) {
  ev.datosUsuario = kMarcaPropia;
  return ev;
}

// Three fingers land at x 0.3, 0.4 and 0.5 on one line; n = 0 gives the empty frame that stands
// for a lift.
std::vector<Punto> dedos(int n) {
  std::vector<Punto> d;
  for (int i = 0; i < n; ++i) d.push_back({0.3 + 0.1 * i, 0.5});
  return d;
}

using ManejoTapsTest = BancoTeclado;

// One moment of a timeline: fingers on the trackpad, or an event entering the stream.
struct Momento {
  double t;
  // Set for a trackpad frame, in which case `evento` and `entregado` are not used.
  std::optional<int> dedos;
  Evento evento;
  bool entregado = true;
};

Momento cuadro(double t, int n) {
  return {t, n, {}};
}
Momento entra(double t, Evento ev, bool entregado) {
  return {t, std::nullopt, std::move(ev), entregado};
}

// The moments bracket the limits. After the lift at 1.5 a plain scroll is held at 1.7 and passes
// at 1.9, so its hold ends between 0.2 and 0.4 s; a momentum scroll is held at 3.9 and passes at
// 4.1, between 2.4 and 2.6 s. A system swipe passes during a three-finger touch but not during a
// four-finger one, whose hold still applies at 10.6 with three new fingers down.
TEST_F(ManejoTapsTest, ElScrollYLosGestosDelSistemaSeRetienenDuranteYTrasUnToque) {
  arrancar();
  // A three-finger touch ends at 1.5, a four-finger one at 10.4, and a three-finger one runs
  // from 10.5 to 11.5.
  const Momento linea[] = {
      entra(0.5, suceso(tipo_evento::kDeslizamiento), true),
      cuadro(1.0, 3),
      entra(1.1, rueda(0), false),
      entra(1.1, suceso(tipo_evento::kDeslizamiento), true),
      cuadro(1.5, 0),
      entra(1.7, rueda(0), false),
      entra(1.7, suceso(tipo_evento::kAumento), false),
      entra(1.7, rueda(1), false),
      entra(1.9, rueda(0), true),
      entra(1.9, suceso(tipo_evento::kGesto), true),
      entra(3.9, rueda(2), false),
      entra(4.1, rueda(1), true),
      cuadro(10.0, 4),
      entra(10.1, suceso(tipo_evento::kDeslizamiento), false),
      entra(10.1, rueda(0), false),
      cuadro(10.4, 0),
      cuadro(10.5, 3),
      entra(10.6, suceso(tipo_evento::kDeslizamiento), false),
      entra(11.0, suceso(tipo_evento::kDeslizamiento), true),
      entra(11.0, rueda(0), false),
      cuadro(11.5, 0),
      entra(11.9, rueda(0), true),
  };
  for (const auto& m : linea) {
    e.avanzarHasta(m.t);
    if (m.dedos) {
      e.multitouch.enviarCuadro(0, dedos(*m.dedos), m.t);
      continue;
    }
    EXPECT_EQ(e.eventos.inyectar(m.evento), m.entregado)
        << "t = " << m.t << ", tipo " << m.evento.tipo << ", momentum " << m.evento.faseMomentum;
  }
}

// A window that stays where it is whatever the green button asks, so that every case clicks on
// the same desktop.
constexpr const char* kEscritorioVentanas = R"({
  "apps": [
    { "pid": 300, "bundle": "com.ejemplo.Editor", "nombre": "Editor",
      "ventanas": [
        { "id": "doc", "rol": "AXWindow", "enfocada": true, "marco": [100, 100, 800, 600],
          "rechaza": ["AXPosition", "AXSize"],
          "hijos": [ { "id": "zoom", "rol": "AXButton", "subrol": "AXZoomButton",
                       "marco": [125, 104, 14, 14] } ] },
        { "id": "otra", "rol": "AXWindow", "marco": [100, 800, 400, 300],
          "hijos": [ { "id": "completa", "rol": "AXButton", "subrol": "AXFullScreenButton",
                       "marco": [125, 804, 14, 14] },
                     { "id": "apagado", "rol": "AXButton", "subrol": "AXZoomButton",
                       "habilitado": false, "marco": [145, 804, 14, 14] } ] } ] }
  ],
  "ventanas": [ { "numero": 9, "pid": 500, "capa": 3, "marco": [100, 90, 300, 40] },
                { "numero": 7, "pid": 300, "elemento": "doc" },
                { "numero": 8, "pid": 300, "elemento": "otra" } ]
})";

// The zoom button of `doc` spans x 125 to 139 and y 104 to 118, so (130, 110) hits it. (130, 810)
// hits the full-screen button of `otra` and (150, 810) the disabled one, while (130, 180) is 80
// points below the top of `doc`. A release at (145, 110) is 15 points from the press and runs
// nothing, yet it is still withheld.
TEST_F(ManejoTapsTest, ElBotonVerdeSeCapturaSoloSinModificadoresQueLoImpidan) {
  struct Caso {
    const char* nombre;
    Punto presion;
    Modificadores modificadores;
    Punto suelta;
    // Holds for press and release alike: an application given only one of them would be left with
    // half a click.
    bool capturado;
    std::vector<std::string> acciones;
  };
  const Caso casos[] = {
      // Through the floating panel of another layer that covers the title bar there.
      {"un click en el zoom llena la pantalla",
       {130, 110},
       0,
       {131, 111},
       true,
       {"accionBotonVerde"}},
      {"con ⌘ pasa", {130, 110}, kSuper, {130, 110}, false, {}},
      {"con ⌃ pasa", {130, 110}, kCtrl, {130, 110}, false, {}},
      {"con ⇧ pasa", {130, 110}, kMayus, {130, 110}, false, {}},
      {"⌥ en el zoom pasa", {130, 110}, kAlt, {130, 110}, false, {}},
      {"⌥ en pantalla completa se captura",
       {130, 810},
       kAlt,
       {130, 810},
       true,
       {"accionBotonVerde"}},
      {"soltar a 15 puntos no hace nada", {130, 110}, 0, {145, 110}, true, {}},
      {"un botón deshabilitado pasa", {150, 810}, 0, {150, 810}, false, {}},
      {"fuera de la banda de botones pasa", {130, 180}, 0, {130, 180}, false, {}},
  };
  arrancar(kEscritorioVentanas);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    acciones.clear();
    EXPECT_EQ(e.eventos.inyectar(
                  raton(tipo_evento::kIzquierdoAbajo, c.presion.x, c.presion.y, c.modificadores)),
              !c.capturado);
    EXPECT_EQ(e.eventos.inyectar(raton(tipo_evento::kIzquierdoArriba, c.suelta.x, c.suelta.y)),
              !c.capturado);
    // Whatever the outcome, a release leaves no capture behind for the next case.
    EXPECT_FALSE(app->manejoTaps.clickVerdePendiente());
    EXPECT_EQ(ejecutadas(), c.acciones);
  }
}

TEST_F(ManejoTapsTest, ElBotonVerdeRecibeLaVentanaYElPedidoDePantallaCompleta) {
  arrancar(kEscritorioVentanas);
  e.eventos.inyectar(raton(tipo_evento::kIzquierdoAbajo, 130, 810, kAlt));
  // Has to be looked at between press and release, since a release leaves nothing pending.
  const auto& click = app->manejoTaps.clickVerdePendiente();
  ASSERT_TRUE(click);
  EXPECT_EQ(click->numeroVentana, 8u);
  EXPECT_TRUE(click->conOption);
  e.eventos.inyectar(raton(tipo_evento::kIzquierdoArriba, 130, 810));
  e.avanzar(0);
  EXPECT_THAT(ejecutadas(), ElementsAre("accionBotonVerde"));
  // One write and no other: the action worked on the window captured at the press, and neither
  // moved nor resized it.
  auto escritas = e.bitacora.efectos("axEscribir");
  ASSERT_EQ(escritas.size(), 1u);
  EXPECT_EQ(escritas[0].campos["elemento"], "otra");
  EXPECT_EQ(escritas[0].campos["atributo"], "AXFullScreen");
  // A second press before any release drops the first capture and its elements.
  e.eventos.inyectar(raton(tipo_evento::kIzquierdoAbajo, 130, 110));
  // (500, 500) is inside `doc` but far from its buttons, so no new capture takes the place of the
  // old one.
  e.eventos.inyectar(raton(tipo_evento::kIzquierdoAbajo, 500, 500));
  EXPECT_FALSE(app->manejoTaps.clickVerdePendiente());
  EXPECT_EQ(e.accesibilidad.referenciasVivas(), 0);
}

// ⌘ counts when it goes down alone and comes up soon, with nothing but media keys between: 0.3 s
// still counts, 0.4 s does not. In the ⌘2 case Tramola's own press comes at 0.15 and the user's
// release at 0.2; were marked events taken for the user's, that would pass for a 0.05 s tap and
// show the Dock. A ⇧ already held means the ⌘ is not alone.
TEST_F(ManejoTapsTest, UnSuperSoloMuestraElDock) {
  struct Caso {
    const char* nombre;
    std::vector<std::pair<double, Evento>> eventos;  // offsets from the start of the case
    int dock;
  };
  constexpr auto kIzq = KEY_LEFTMETA;
  const Caso casos[] = {
      {"⌘ pulsado y soltado en 0,3 s",
       {{0, modificadores(kIzq, kSuper)}, {0.3, modificadores(kIzq, 0)}},
       1},
      {"el ⌘ derecho también",
       {{0, modificadores(KEY_RIGHTMETA, kSuper)}, {0.1, modificadores(KEY_RIGHTMETA, 0)}},
       1},
      {"⌘ sostenido 0,4 s", {{0, modificadores(kIzq, kSuper)}, {0.4, modificadores(kIzq, 0)}}, 0},
      {"⌘C",
       {{0, modificadores(kIzq, kSuper)},
        {0.1, teclaAbajo(KEY_C, kSuper)},
        {0.2, modificadores(kIzq, 0)}},
       0},
      {"una tecla multimedia en medio no es una combinación",
       {{0, modificadores(kIzq, kSuper)},
        {0.1, multimedia(KEY_VOLUMEUP, true)},
        {0.2, modificadores(kIzq, 0)}},
       1},
      {"un click en medio",
       {{0, modificadores(kIzq, kSuper)},
        {0.1, raton(tipo_evento::kIzquierdoAbajo, 700, 700, kSuper)},
        {0.2, modificadores(kIzq, 0)}},
       0},
      {"un scroll en medio",
       {{0, modificadores(kIzq, kSuper)}, {0.1, rueda(0)}, {0.2, modificadores(kIzq, 0)}},
       0},
      {"⌘2, con el ⌘ que Tramola suelta y vuelve a apretar alrededor de la @",
       {{0, modificadores(kIzq, kSuper)},
        {0.05, teclaAbajo(KEY_2, kSuper)},
        {0.1, propio(modificadores(kIzq, 0))},
        {0.15, propio(modificadores(kIzq, kSuper))},
        {0.2, modificadores(kIzq, 0)}},
       0},
      {"un ⌘ de Tramola",
       {{0, propio(modificadores(kIzq, kSuper))}, {0.1, modificadores(kIzq, 0)}},
       0},
      {"⌘ con ⇧ ya pulsada",
       {{0, modificadores(KEY_LEFTSHIFT, kMayus)},
        {0.1, modificadores(kIzq, kMayus | kSuper)},
        {0.2, modificadores(kIzq, kMayus)},
        {0.3, modificadores(KEY_LEFTSHIFT, 0)}},
       0},
  };
  arrancar();
  double inicio = 1;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    acciones.clear();
    for (const auto& [dt, ev] : c.eventos) {
      e.avanzarHasta(inicio + dt);
      e.eventos.inyectar(ev);
    }
    EXPECT_EQ(dock(), c.dock);
    // Cases start at 1, 11, 21 and so on, far enough apart that no hold runs into the next.
    inicio += 10;
  }
  // Switched off, a lone ⌘ arms nothing.
  ajustar(ajuste::toqueCommandDock.clave, false);
  e.avanzarHasta(inicio);
  e.eventos.inyectar(modificadores(kIzq, kSuper));
  e.eventos.inyectar(modificadores(kIzq, 0));
  // The list was not cleared after the last case, which expected 0, so 0 here means nothing was
  // added.
  EXPECT_EQ(dock(), 0);
}

// The lone Super is timed by the events themselves: a press and release that reach the tap late
// (the main queue was busy) were still a quick tap, and two handled at once may not have been.
TEST_F(ManejoTapsTest, ElToqueDeSuperSeMideConElTiempoDeLosEventos) {
  auto a = [](double tiempo, Modificadores mods) {
    Evento ev = modificadores(KEY_LEFTMETA, mods);
    ev.tiempo = tiempo;
    return ev;
  };
  arrancar();
  // The clock stays at 5 for all four events: timed by delivery, both pairs would last 0 s and
  // both would count.
  e.avanzarHasta(5);
  e.eventos.inyectar(a(1.0, kSuper));
  e.eventos.inyectar(a(1.2, 0));
  EXPECT_EQ(dock(), 1) << "pulsado y soltado en 0,2 s, atendidos 4 s después";
  e.eventos.inyectar(a(6.0, kSuper));
  e.eventos.inyectar(a(6.5, 0));
  // The count is not reset between pairs, so staying at 1 shows that the second added nothing.
  EXPECT_EQ(dock(), 1) << "sostenido 0,5 s, atendidos a la vez";
}

TEST_F(ManejoTapsTest, LosCallbacksNoEjecutanNadaAdentro) {
  ajustar(ajuste::command2Arroba.clave, true);
  arrancar(kEscritorioVentanas);
  EXPECT_FALSE(e.eventos.inyectar(teclaAbajo(KEY_2, kSuper)));
  e.eventos.inyectar(raton(tipo_evento::kIzquierdoAbajo, 130, 110));
  EXPECT_FALSE(e.eventos.inyectar(raton(tipo_evento::kIzquierdoArriba, 130, 110)));
  // The callbacks returned and nothing ran: no "@" posted, the window not even asked.
  int mensajes = e.accesibilidad.mensajes();
  EXPECT_THAT(e.eventos.publicados(), IsEmpty());
  EXPECT_THAT(acciones, IsEmpty());
  EXPECT_THAT(ejecutadas(), ElementsAre("escribirArroba", "accionBotonVerde"));
  EXPECT_GT(e.accesibilidad.mensajes(), mensajes);
  // The "@" went through the taps, marked, and reached the application.
  ASSERT_EQ(e.eventos.publicados().size(), 2u);
  EXPECT_EQ(e.bitacora.efectos("entregado").size(), 2u);
}

}  // namespace
}  // namespace tramola::prueba
