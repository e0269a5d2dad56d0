/*
 * Calls the key actions directly on a simulated desktop with one installed application, and checks
 * the events posted, the applications opened and the lines logged. The actions work through the
 * desktop's own parts, so each result is read back from the same Banco. No queue has to be
 * drained, since nothing here goes through the dispatcher.
 */
#include "engine/acciones_teclas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sim/escritorio.h"
#include "engine/acciones_gestos.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

Evento tecla(std::uint32_t tipo, std::int32_t codigo, Modificadores modificadores,
             std::u16string texto = {}) {
  Evento e;
  e.tipo = tipo;
  e.tecla = codigo;
  e.modificadores = modificadores;
  e.texto = std::move(texto);
  e.datosUsuario = kMarcaPropia;
  return e;
}

// Safari is the only application installed, so any other bundle stands for one that was removed.
struct Banco {
  Banco() {
    sim::AppSim safari;
    safari.app = {300, "com.apple.Safari", "Safari", PoliticaActivacion::regular};
    safari.ruta = "/Applications/Safari.app";
    e.espacio.agregarApp(std::move(safari));
  }
  sim::Escritorio e;
  // Built from parts of `e`, so it has to stay declared after it: members are initialised in order
  // of declaration.
  AccionesTeclas acciones{e.eventos, e.espacio, e.registro, e.dock};
};

TEST(AccionesTeclas, ElDockEsControlF3YLaArrobaVaSinModificadores) {
  Banco b;
  b.acciones.mostrarDock();
  b.acciones.escribirArroba();
  EXPECT_THAT(b.e.eventos.publicados(),
              ElementsAre(tecla(10, KEY_F3, kCtrl | kFn), tecla(11, KEY_F3, kCtrl | kFn),
                          tecla(10, KEY_A, 0, u"@"), tecla(11, KEY_A, 0, u"@")));
  // Marked, they pass the taps and reach the applications.
  EXPECT_EQ(b.e.bitacora.cantidad("entregado"), 4u);
}

TEST(AccionesTeclas, UnaAppInstaladaSeAbreAdelanteYUnaAusenteSoloSeAnota) {
  Banco b;
  b.acciones.abrirAppTeclaF("com.apple.Safari");
  auto abiertas = b.e.bitacora.efectos("abrirApp");
  ASSERT_EQ(abiertas.size(), 1u);
  EXPECT_EQ(abiertas[0].campos["bundle"], "com.apple.Safari");
  EXPECT_EQ(abiertas[0].campos["activar"], true);
  EXPECT_THAT(b.e.registro.lineas(), IsEmpty());

  b.acciones.abrirAppTeclaF("com.ejemplo.Borrada");
  // Still 1, from Safari: the absent application adds a log line and no attempt to open it.
  EXPECT_EQ(b.e.bitacora.cantidad("abrirApp"), 1u);
  EXPECT_THAT(b.e.registro.lineas(),
              ElementsAre("Tramola: no encuentro la app com.ejemplo.Borrada"));
  EXPECT_THAT(b.e.eventos.publicados(), IsEmpty());
}

TEST(AccionesTeclas, ElIconoEsElDelArchivoDeLaApp) {
  Banco b;
  EXPECT_EQ(b.acciones.iconoAppTeclaF("com.apple.Safari"), "/Applications/Safari.app");
  EXPECT_EQ(b.acciones.iconoAppTeclaF("com.ejemplo.Borrada"), std::nullopt);
}

}  // namespace
}  // namespace tramola
