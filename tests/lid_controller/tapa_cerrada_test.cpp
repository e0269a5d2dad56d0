/*
 * Drives the lid controller through simulated time and checks what it shows, logs and sends to the
 * helper. A test sets the service's condition, turns the preference on or off and moves the clock;
 * messages to the helper and its answers travel through the simulated desktop as the clock is
 * advanced, so a state read straight after switching on is the one before any answer. Results are
 * read from the controller's state and from the effects recorded by the desktop. Attempts fall on
 * the minute, except after a working connection is lost, when a shorter wait applies.
 */
#include "lid_controller/tapa_cerrada.h"

#include <gtest/gtest.h>

#include "ajustes/esquema_ajustes.h"
#include "backends/sim/escritorio.h"

namespace tramola {
namespace {

using Estado = TapaCerrada::EstadoZevadizi;

// The controller on the simulated desktop, with the helper daemon in process behind the channel.
class TapaCerradaTest : public ::testing::Test {
 protected:
  // Member initializers run before this body, so the controller already exists here; the defaults
  // are in place before the first actualizar a test calls.
  TapaCerradaTest() { registrarValoresPorOmision(e.preferencias); }

  // The preference is written first so that the refresh finds the new value.
  void encender(bool si) {
    e.preferencias.escribir(ajuste::tapaCerradaDespierta.clave, Valor(si));
    tapa->actualizar();
  }
  std::vector<std::string> textos(std::string_view que, const char* campo) const {
    std::vector<std::string> r;
    for (const auto& ef : e.bitacora.efectos(que)) r.push_back(ef.campos[campo]);
    return r;
  }
  std::vector<std::string> lineasZevadizi() const { return textos("ayudante", "texto"); }
  std::vector<std::string> log() const { return textos("log", "texto"); }

  // Declared before tapa, which is built on its parts: members are destroyed in reverse order, so
  // the controller goes first. The pointer lets a test end the controller earlier, while the
  // desktop lives on.
  sim::Escritorio e;
  std::unique_ptr<TapaCerrada> tapa = std::make_unique<TapaCerrada>(
      e.preferencias, e.cola, e.servicioZevadizi, e.canalZevadizi, e.registro);
};

TEST_F(TapaCerradaTest, ElPrimerEncendidoInstalaPideAprobacionYAlMinutoQuedaActivo) {
  std::vector<Estado> vistos;
  auto s = tapa->suscribir([&] { vistos.push_back(tapa->estado()); });
  encender(true);
  // Both states arrive inside encender, with no time passed.
  EXPECT_EQ(vistos, (std::vector<Estado>{Estado::instalando(), Estado::falta(kTextoAprobar)}));
  EXPECT_EQ(e.bitacora.cantidad("itemsDeInicio"), 1u);
  EXPECT_EQ(e.canalZevadizi.zevadizi(), nullptr);

  // The user approves; the next minute's refresh notices and sends the configuration.
  e.canalZevadizi.fijarEstadoServicio(EstadoServicio::habilitado);
  // The clock starts at 0 and nobody touches the desktop, so the refresh at second 60 reports
  // sinUso=60.
  e.avanzar(60);
  ASSERT_EQ(tapa->estado().caso, Estado::Caso::listo);
  const std::string linea =
      "activo=true accion=despierta tapa=abierta enchufada=true bateria=100 sinUso=60 "
      "sistema=10 otraApp=false bateriaMin=15 enchufeMin=60 corte=20";
  EXPECT_EQ(tapa->estado().texto, linea);
  EXPECT_EQ(log(), std::vector<std::string>{"Tramola: ayudante → " + linea});
  EXPECT_EQ(textos("estadoAyudante", "linea"), std::vector<std::string>{linea});
  EXPECT_EQ(lineasZevadizi(),
            (std::vector<std::string>{"normal (arranque)", "zevadizi listo",
                                      "despierta (tapa abierta, enchufada, sin uso 60 s)"}));
  // Still one: the approval is noticed without opening the login items again.
  EXPECT_EQ(e.bitacora.cantidad("itemsDeInicio"), 1u);
}

TEST_F(TapaCerradaTest, SiRegistrarFallaLoIntentaCadaMinuto) {
  e.servicioZevadizi.errorRegistro = "no hay permiso";
  encender(true);
  // Attempts at seconds 0, 60 and 120 make three, each with its own log line and its own opening
  // of the login items.
  e.avanzar(120);
  EXPECT_EQ(tapa->estado(), Estado::falta(kTextoAprobar));
  EXPECT_EQ(log(), std::vector<std::string>(
                       3, "Tramola: no se pudo registrar el ayudante: no hay permiso"));
  EXPECT_EQ(e.bitacora.cantidad("itemsDeInicio"), 3u);
  EXPECT_EQ(e.bitacora.cantidad("estadoAyudante"), 0u);
}

TEST_F(TapaCerradaTest, UnRegistroQueYaPideAprobacionNoSeRepiteNiEnvia) {
  // The service is registered before the controller looks, so the text is kTextoFaltaAprobar and
  // not the kTextoAprobar that follows an attempt to register.
  e.servicioZevadizi.estado = EstadoServicio::requiereAprobacion;
  encender(true);
  e.avanzar(60);
  EXPECT_EQ(tapa->estado(), Estado::falta(kTextoFaltaAprobar));
  EXPECT_EQ(e.bitacora.cantidad("registroAyudante"), 0u);
  EXPECT_EQ(e.bitacora.cantidad("itemsDeInicio"), 0u);
  EXPECT_FALSE(tapa->conectado());
}

TEST_F(TapaCerradaTest, EncenderConElZevadiziHabilitadoMuestraApagadoHastaLaRespuesta) {
  e.servicioZevadizi.estado = EstadoServicio::habilitado;
  encender(true);
  EXPECT_EQ(tapa->estado(), Estado::apagado());
  // Advancing by zero delivers what is already queued without moving the clock.
  e.avanzar(0);
  EXPECT_EQ(tapa->estado().caso, Estado::Caso::listo);
}

TEST_F(TapaCerradaTest, ApagarConectadoEnviaInactivoYLaRespuestaNoCambiaElEstado) {
  e.servicioZevadizi.estado = EstadoServicio::habilitado;
  e.preferencias.escribir(ajuste::tapaMinutosEnchufada.clave, Valor(std::int64_t{0}));
  encender(true);
  e.avanzar(1);
  EXPECT_TRUE(tapa->estado().texto.ends_with(" enchufeMin=0 corte=20")) << tapa->estado().texto;
  // The state turns to apagado at once, but the helper still has to be told. Its answer reaches
  // the log during the next advance and must not bring listo back.
  encender(false);
  EXPECT_EQ(tapa->estado(), Estado::apagado());
  e.avanzar(1);
  EXPECT_EQ(tapa->estado(), Estado::apagado());
  // The message is handled at second 1, before the clock moves on to 2, hence 1 s without use.
  EXPECT_EQ(lineasZevadizi().back(), "normal (tapa abierta, enchufada, sin uso 1 s)");
  EXPECT_TRUE(log().back().starts_with("Tramola: ayudante → activo=false accion=normal "));
}

TEST_F(TapaCerradaTest, ApagadoSinZevadiziNoEnviaNiAbreNiProgramaNada) {
  encender(false);
  // Ten minutes would show any periodic refresh left running.
  e.avanzar(600);
  EXPECT_EQ(tapa->estado(), Estado::apagado());
  EXPECT_FALSE(tapa->conectado());
  EXPECT_EQ(e.cola.temporizadores(), 0);
  EXPECT_EQ(e.canalZevadizi.zevadizi(), nullptr);
  for (const char* que :
       {"ayudante", "estadoAyudante", "registroAyudante", "itemsDeInicio", "log"}) {
    EXPECT_EQ(e.bitacora.cantidad(que), 0u) << que;
  }
}

TEST_F(TapaCerradaTest, SinConexionQuedaEnFaltaYElMinutoSiguienteReconecta) {
  e.servicioZevadizi.estado = EstadoServicio::habilitado;
  e.canalZevadizi.responde = false;
  encender(true);
  e.avanzar(1);
  EXPECT_EQ(tapa->estado(),
            Estado::falta(std::string(kTextoSinConexion) + "no se pudo comunicar con el ayudante"));
  EXPECT_FALSE(tapa->conectado());

  e.canalZevadizi.responde = true;
  // From second 1 to 61, which takes in the attempt at second 60.
  e.avanzar(60);
  EXPECT_EQ(tapa->estado().caso, Estado::Caso::listo);
  EXPECT_TRUE(tapa->conectado());
}

TEST_F(TapaCerradaTest, AlIrseLaAplicacionElZevadiziVuelveANormal) {
  e.servicioZevadizi.estado = EstadoServicio::habilitado;
  encender(true);
  e.avanzar(10);
  // Still 0 s after ten seconds: the line dates from the decision at the start, and no later one
  // was written.
  EXPECT_EQ(lineasZevadizi().back(), "despierta (tapa abierta, enchufada, sin uso 0 s)");
  tapa.reset();
  // The helper learns of the closed connection only once the clock is advanced.
  e.avanzar(1);
  EXPECT_EQ(lineasZevadizi().back(), "normal (Tramola se desconectó)");
  EXPECT_EQ(e.canalZevadizi.conexionesAbiertas(), 0);
}

// The helper is stopped: the section stops saying "Activo." at once, and the controller comes back
// within seconds, to a helper started again or to what is missing.
TEST_F(TapaCerradaTest, SiElZevadiziSeVaDejaDeEstarActivoYReconectaEnSegundos) {
  e.servicioZevadizi.estado = EstadoServicio::habilitado;
  encender(true);
  e.avanzar(1);
  ASSERT_TRUE(tapa->conectado());
  ASSERT_EQ(tapa->estado().caso, Estado::Caso::listo);

  // Restarted: stopped, then enabled again at once.
  e.canalZevadizi.fijarEstadoServicio(EstadoServicio::requiereAprobacion);
  e.canalZevadizi.fijarEstadoServicio(EstadoServicio::habilitado);
  // Long enough for the closing to be noticed, too short for the reconnection wait to end, so the
  // state in between can be seen.
  e.avanzar(0.5);
  EXPECT_FALSE(tapa->conectado());
  EXPECT_EQ(tapa->estado(),
            Estado::falta(std::string(kTextoSinConexion) + "el ayudante cerró la conexión"));
  e.avanzar(TapaCerrada::kEsperaReconexion);
  EXPECT_TRUE(tapa->conectado());
  EXPECT_EQ(tapa->estado().caso, Estado::Caso::listo);

  // Stopped for good: what is missing shows within seconds, not at the next minute.
  e.canalZevadizi.fijarEstadoServicio(EstadoServicio::requiereAprobacion);
  // The attempt made after the wait finds the service unapproved, and that text replaces the one
  // about the closed connection. The extra half second leaves room for both steps.
  e.avanzar(TapaCerrada::kEsperaReconexion + 0.5);
  EXPECT_FALSE(tapa->conectado());
  EXPECT_EQ(tapa->estado(), Estado::falta(kTextoFaltaAprobar));
}

// A helper that drops every connection before it answers is not asked again and again: the next
// attempt is the minute's.
TEST_F(TapaCerradaTest, UnZevadiziQueNuncaRespondeSeReintentaCadaMinuto) {
  e.servicioZevadizi.estado = EstadoServicio::habilitado;
  e.canalZevadizi.responde = false;
  encender(true);
  e.avanzar(10);
  // From second 10 the helper would answer, so an attempt before the minute would succeed and
  // show. At 10 + 49 = 59 there is still none; one more second brings the minute's attempt.
  e.canalZevadizi.responde = true;
  e.avanzar(49);
  EXPECT_EQ(tapa->estado().caso, Estado::Caso::falta);
  EXPECT_EQ(e.canalZevadizi.zevadizi(), nullptr);
  e.avanzar(1);
  EXPECT_EQ(tapa->estado().caso, Estado::Caso::listo);
}

}  // namespace
}  // namespace tramola
