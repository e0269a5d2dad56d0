/*
 * Sends scripted finger frames or direct calls to the gesture actions on a simulated desktop, then
 * checks the events posted and the Dock notifications sent. A recognised gesture only queues its
 * action, which runs when the desktop's queue does, so frame tests rely on BancoGestos::enviar to
 * drain it. Every test builds its own BancoGestos, so no clock, queue or posted event carries
 * over.
 */
#include "engine/acciones_gestos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/guion_cuadros.h"

namespace tramola {
namespace {

using prueba::BancoGestos;
using prueba::cuadro;
using prueba::levantar;
using prueba::mover;
using prueba::unir;

// A media key of Tramola's own, at `tiempo`.
Evento multimedia(std::uint32_t tipo, std::int32_t tecla, double tiempo) {
  Evento e;
  e.tipo = tipo;
  e.tecla = tecla;
  e.tiempo = tiempo;
  e.datosUsuario = kMarcaPropia;
  return e;
}

Evento otroBoton(std::uint32_t tipo, Punto p, double tiempo) {
  Evento e;
  e.tipo = tipo;
  e.tiempo = tiempo;
  // datosUsuario stays at its default here, because the click is expected to go out without
  // Tramola's mark.
  e.boton = 2;
  e.ubicacion = p;
  return e;
}

TEST(AccionesGestos, UnToqueDeCuatroDedosPublicaPlayPausaMarcado) {
  BancoGestos b;
  b.enviar({cuadro(0, 4, 0.5, 0.5), levantar(0.1)});
  EXPECT_THAT(b.e.eventos.publicados(), ::testing::ElementsAre(multimedia(10, KEY_PLAYPAUSE, 0.1),
                                                               multimedia(11, KEY_PLAYPAUSE, 0.1)));
}

TEST(AccionesGestos, TeclasMultimediaCampoPorCampo) {
  for (std::uint32_t tecla : {tecla_multimedia::kSubirVolumen, tecla_multimedia::kBajarBrillo,
                              tecla_multimedia::kAnterior}) {
    BancoGestos b;
    // Called directly, with no frames and no queue: the clock has not moved, so both events are
    // expected at time 0.
    b.accionesGestos.teclaMultimedia(tecla);
    EXPECT_THAT(b.e.eventos.publicados(),
                ::testing::ElementsAre(multimedia(10, static_cast<std::int32_t>(tecla), 0),
                                       multimedia(11, static_cast<std::int32_t>(tecla), 0)))
        << tecla;
  }
}

TEST(AccionesGestos, UnToqueDeTresDedosHaceClicMedioEnElPunteroSinMarca) {
  BancoGestos b;
  // The click must land here, at the pointer, and not at the fingers' place on the touchpad (0.5,
  // 0.5).
  b.e.eventos.puntero = Punto{640.5, 212};
  b.enviar({cuadro(0, 3, 0.5, 0.5), levantar(0.1)});
  EXPECT_THAT(b.e.eventos.publicados(), ::testing::ElementsAre(otroBoton(25, {640.5, 212}, 0.1),
                                                               otroBoton(26, {640.5, 212}, 0.1)));
  // Both pass the taps and reach the applications, in order.
  auto entregados = b.e.bitacora.efectos("entregado");
  ASSERT_EQ(entregados.size(), 2u);
  EXPECT_EQ(entregados[0].campos["evento"]["tipo"], 25);
  EXPECT_EQ(entregados[1].campos["evento"]["marcada"], false);
}

TEST(AccionesGestos, SinPosicionDelPunteroNoHayClic) {
  BancoGestos b;
  // With no known position nothing may be posted, not even a click at a default point.
  b.e.eventos.puntero.reset();
  b.accionesGestos.clickMedioSintetico();
  EXPECT_TRUE(b.e.eventos.publicados().empty());
}

TEST(AccionesGestos, MissionControlSinLaFuncionDelDockSeReintentaEnElGestoSiguiente) {
  BancoGestos b;
  // The Dock's function can be found only from virtual second 1. The swipe at 0 ends at 0.15 and
  // its search fails; the one at 2 searches again and succeeds; the one at 3 needs no search, so
  // the total stays at 2.
  b.e.dock.disponibilidad.desde = 1.0;
  auto subir = [&](double t0) {
    b.enviar(unir({mover(t0, 3, 0.5, 0.3, 0.5, 0.45, 0.1), {levantar(t0 + 0.15)}}));
  };
  subir(0);
  EXPECT_EQ(b.e.bitacora.cantidad("dock"), 0u);
  EXPECT_EQ(b.e.dock.busquedas(), 1);
  subir(2);
  b.enviar(unir({mover(3, 3, 0.5, 0.6, 0.5, 0.45, 0.1), {levantar(3.15)}}));
  auto dock = b.e.bitacora.efectos("dock");
  ASSERT_EQ(dock.size(), 2u);
  EXPECT_EQ(dock[0].campos["notificacion"], "com.apple.expose.awake");
  EXPECT_EQ(dock[0].campos["argumento"], 0);
  EXPECT_EQ(dock[1].campos["notificacion"], "com.apple.expose.front.awake");
  EXPECT_EQ(b.e.dock.busquedas(), 2);  // found once, then remembered
}

TEST(AccionesGestos, DosGestosSeguidosCorrenEnElOrdenReconocido) {
  BancoGestos b;
  // Both recognised before the main queue gets to run anything.
  for (const auto& c : unir({mover(0, 4, 0.5, 0.3, 0.5, 0.4, 0.1),
                             {levantar(0.12)},
                             {cuadro(0.13, 3, 0.5, 0.5), levantar(0.2)}})) {
    // enviar would drain the queue at the end; enviarUno leaves both actions waiting, so their
    // order can be seen once avanzar(0) runs them.
    b.enviarUno(c.dedos, c.t);
  }
  EXPECT_TRUE(b.e.eventos.publicados().empty());  // nothing ran inline
  b.e.avanzar(0);
  const auto& p = b.e.eventos.publicados();
  // Two gestures, each a press and a release: volume up first, then the middle click.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].tecla, KEY_VOLUMEUP);
  EXPECT_EQ(p[0].tipo, 10u);
  EXPECT_EQ(p[1].tipo, 11u);
  EXPECT_EQ(p[2].tipo, 25u);
  EXPECT_EQ(p[3].tipo, 26u);
}

TEST(AccionesGestos, AccionesPorNombre) {
  EXPECT_EQ(argumentosAccion(TeclaMultimedia{KEY_PLAYPAUSE}),
            (Diccionario{{"tipo", KEY_PLAYPAUSE}}));
  EXPECT_EQ(argumentosAccion(MissionControl{true}), (Diccionario{{"appExpose", true}}));

  // Queued, it runs on the gesture actions.
  BancoGestos b;
  b.despachador.despacharAccion(accionDeGesto(TeclaMultimedia{KEY_PLAYPAUSE}, b.accionesGestos));
  b.e.avanzar(0);
  // 164 is the value of KEY_PLAYPAUSE, written down by the bench when the action runs.
  EXPECT_THAT(b.acciones, ::testing::ElementsAre("teclaMultimedia 164"));
  EXPECT_EQ(b.e.eventos.publicados().size(), 2u);
}

}  // namespace
}  // namespace tramola
