/*
 * Starts, stops and destroys the engine on a simulated desktop and checks what it leaves
 * registered: trackpad callbacks, event taps, notification observers and timers. The fixture's
 * desktop `e` holds the queue, the clock, the store and the log, and tests move time with
 * `avanzar`, so the moment of a retry can be read back from the log. Devices, permissions and
 * settings are set up before `arrancarMotor`, because the start already makes a first attempt. Two
 * periods recur in the numbers: devices are looked at every 10 s, and refused taps are tried again
 * every 5 s.
 */
#include "engine/motor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "ajustes/esquema_ajustes.h"
#include "backends/sim/escritorio.h"
#include "engine/despacho_teclas.h"
#include "platform/teclado.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;

class MotorTest : public ::testing::Test {
 protected:
  // Runs after the member `motor` is constructed, so the defaults exist only from here on; the
  // tests rely on `arrancarMotor` building the snapshot later.
  MotorTest() { registrarValoresPorOmision(e.preferencias); }

  std::vector<std::string> lineas() const { return e.registro.lineas(); }
  long contar(const std::string& linea) const {
    auto l = lineas();
    return std::count(l.begin(), l.end(), linea);
  }
  // Times at which `linea` was logged.
  std::vector<double> momentos(const std::string& linea) const {
    std::vector<double> t;
    // Read from the effects journal, whose entries carry a time, which the plain lines of
    // `registro` do not.
    for (const auto& ef : e.bitacora.efectos("log")) {
      if (ef.campos["texto"] == linea) t.push_back(ef.t);
    }
    return t;
  }
  // Exact counts, so a second registration fails just as a missing one does. It fits only a
  // started engine whose taps were granted.
  void esperarUnoDeCadaUno() {
    EXPECT_EQ(e.notificaciones.observadores(Notificacion::ajustesCambiados), 1u);
    EXPECT_EQ(e.notificaciones.observadores(Notificacion::sistemaDesperto), 1u);
    EXPECT_EQ(e.cola.temporizadores(), 1);
    EXPECT_EQ(e.eventos.tapsActivos(), 2);
    EXPECT_EQ(e.bitacora.vivos("tap"), 2);
  }

  FacilidadesMotor facilidades() {
    return {e.reloj,          e.cola,     e.preferencias, e.archivos,
            e.notificaciones, e.registro, e.multitouch,   e.eventos};
  }

  // The order of these members matters: each one is built from those above it, and destruction
  // runs in reverse, so `motor` goes while the desktop it uses still exists.
  sim::Escritorio e;
  Despachador despachador{e.cola};
  AccionesGestos accionesGestos{e.eventos, e.dock};
  DespachoGestos gestos{despachador, accionesGestos};
  Motor motor{facilidades(), gestos};
};

TEST_F(MotorTest, ArrancaEscuchandoTrackpadsYTeclado) {
  e.multitouch.conectar(2);
  motor.arrancarMotor();
  EXPECT_THAT(lineas(),
              ElementsAre("Tramola: escuchando 2 trackpad(s)", "Tramola: escuchando el teclado"));
  EXPECT_EQ(motor.cantidadTrackpads(), 2);
  EXPECT_EQ(e.multitouch.escuchados(), 2);
  esperarUnoDeCadaUno();
  // The snapshot was built at the start.
  EXPECT_FLOAT_EQ(motor.ajustes().zonaBrillo(), 0.2f);
}

TEST_F(MotorTest, ElFrameworkQueFaltaYApareceDespuesSeCargaEnElSiguienteTic) {
  // The load fails at 0, and the tick at 10 is the first after 3.0, hence the line at 10.0. The
  // ticks at 20 and 30 find nothing changed and log nothing.
  e.multitouch.disponibilidad.desde = 3.0;
  motor.arrancarMotor();
  EXPECT_EQ(motor.cantidadTrackpads(), 0);
  e.avanzar(35);
  EXPECT_EQ(contar("Tramola: no se pudo cargar MultitouchSupport"), 1);
  EXPECT_THAT(momentos("Tramola: escuchando 1 trackpad(s)"), ElementsAre(10.0));
  EXPECT_EQ(motor.cantidadTrackpads(), 1);
  EXPECT_EQ(e.multitouch.escuchados(), 1);
}

TEST_F(MotorTest, SinFrameworkNuncaSeRegistraNadaYElTecladoFunciona) {
  e.multitouch.disponibilidad.desde.reset();
  motor.arrancarMotor();
  // Several ticks go by, and the failure is still reported only once.
  e.avanzar(60);
  EXPECT_THAT(lineas(), ElementsAre("Tramola: no se pudo cargar MultitouchSupport",
                                    "Tramola: escuchando el teclado"));
  EXPECT_EQ(e.bitacora.cantidad("trackpad"), 0u);
}

// A facility that never loads, saying `motivo` about it.
class MultitouchQueNoCarga final : public Multitouch {
 public:
  explicit MultitouchQueNoCarga(std::string motivo) : motivo_(std::move(motivo)) {}
  bool cargar(std::string& motivo) override {
    // Written even when empty: an empty reason is what keeps the engine silent about the failure.
    motivo = motivo_;
    return false;
  }
  RefListaDispositivos crearListaDispositivos() override { return nullptr; }
  void registrarCallbackCuadros(DispositivoMT, ReceptorCuadros&) override {}
  void desregistrarCallbackCuadros(DispositivoMT, ReceptorCuadros&) override {}
  void iniciarDispositivo(DispositivoMT) override {}
  void detenerDispositivo(DispositivoMT) override {}

 private:
  std::string motivo_;
};

// The start says what the platform says of its touchpads, and nothing where it has nothing to
// say (no touchpad facility to load at all).
TEST_F(MotorTest, AlArrancarDiceLoQueLaPlataformaDiceDeSusTouchpads) {
  const std::pair<std::string, std::vector<std::string>> casos[] = {
      {"no se pueden buscar touchpads: udev no responde",
       {"Tramola: no se pueden buscar touchpads: udev no responde",
        "Tramola: escuchando el teclado"}},
      {"", {"Tramola: escuchando el teclado"}},
  };
  for (const auto& [motivo, esperadas] : casos) {
    // Hides the fixture's desktop so that each case reads a log of its own; only `gestos` is
    // borrowed from the fixture.
    sim::Escritorio e;
    MultitouchQueNoCarga multitouch(motivo);
    FacilidadesMotor f{e.reloj,          e.cola,     e.preferencias, e.archivos,
                       e.notificaciones, e.registro, multitouch,     e.eventos};
    Motor m(f, gestos);
    m.arrancarMotor();
    e.avanzar(30);
    EXPECT_EQ(e.registro.lineas(), esperadas) << motivo;
    m.detenerMotor();
  }
}

TEST_F(MotorTest, UnTrackpadDesenchufadoSeNotaEnElSiguienteTic) {
  e.multitouch.conectar(2);
  motor.arrancarMotor();
  e.avanzar(12);
  e.multitouch.conectar(1);
  // 12 + 7.9 = 19.9 s, just short of the tick; the next 0.1 s reaches it.
  e.avanzar(7.9);
  EXPECT_EQ(motor.cantidadTrackpads(), 2);  // not before the tick at 20 s
  e.avanzar(0.1);
  EXPECT_THAT(momentos("Tramola: escuchando 1 trackpad(s)"), ElementsAre(20.0));
  EXPECT_EQ(motor.cantidadTrackpads(), 1);
  EXPECT_EQ(e.multitouch.escuchados(), 1);
  e.multitouch.conectar(0);
  e.avanzar(10);
  EXPECT_THAT(momentos("Tramola: escuchando 0 trackpad(s)"), ElementsAre(30.0));
  EXPECT_EQ(e.bitacora.vivos("listaDispositivos"), 1);  // only the current list is kept
}

TEST_F(MotorTest, AlDespertarVuelveARegistrarDosSegundosDespuesAunqueNadaCambie) {
  motor.arrancarMotor();
  e.avanzar(4);
  e.despertar();
  // The wake came at 4, so this stops at 5.9, just before the re-registration due at 6. The
  // regular tick at 10 plays no part.
  e.avanzar(1.9);
  EXPECT_EQ(contar("Tramola: escuchando 1 trackpad(s)"), 1);
  e.avanzar(0.1);
  EXPECT_THAT(momentos("Tramola: escuchando 1 trackpad(s)"), ElementsAre(0.0, 6.0));
  EXPECT_EQ(e.multitouch.escuchados(), 1);
  EXPECT_EQ(e.bitacora.vivos("listaDispositivos"), 1);
}

TEST_F(MotorTest, LosTapsRechazadosSeReintentanCadaCincoSegundosYSeAnuncianUnaVez) {
  // Attempts fall at 0, 5 and 10, so a permission granted at 7.3 is first used at 10, inside the
  // bounds checked below.
  e.eventos.permiso.desde = 7.3;
  motor.arrancarMotor();
  e.avanzar(7.2);
  EXPECT_EQ(e.eventos.tapsActivos(), 0);
  EXPECT_EQ(e.bitacora.vivos("tap"), 0);  // a half-made pair is not left behind
  EXPECT_EQ(contar("Tramola: escuchando el teclado"), 0);
  e.avanzar(30);
  auto t = momentos("Tramola: escuchando el teclado");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_GE(t[0], 7.3);
  EXPECT_LE(t[0], 7.3 + 5.0);
  EXPECT_EQ(e.eventos.tapsActivos(), 2);
  EXPECT_EQ(e.cola.pendientes(), 1u);  // only the device timer: the retries stopped
}

// A desktop that never gives taps (a Wayland session) is not asked again and again.
TEST_F(MotorTest, DondeNoHayTapsPosiblesNoSeReintentan) {
  e.eventos.sinTaps = true;
  motor.arrancarMotor();
  e.avanzar(30);
  EXPECT_EQ(e.bitacora.efectos("tap").size(), 0u);
  EXPECT_EQ(e.cola.pendientes(), 1u);  // only the device timer
  EXPECT_EQ(contar("Tramola: escuchando 1 trackpad(s)"), 1);
}

TEST_F(MotorTest, DetenerYArrancarDejaExactamenteUnoDeCadaCosa) {
  motor.arrancarMotor();
  e.avanzar(3);
  motor.detenerMotor();
  EXPECT_EQ(e.notificaciones.observadores(Notificacion::ajustesCambiados), 0u);
  EXPECT_EQ(e.notificaciones.observadores(Notificacion::sistemaDesperto), 0u);
  EXPECT_EQ(e.cola.temporizadores(), 0);
  EXPECT_EQ(e.eventos.tapsActivos(), 0);
  EXPECT_EQ(e.multitouch.escuchados(), 0);
  for (const char* clase : {"tap", "listaDispositivos"}) {
    EXPECT_EQ(e.bitacora.vivos(clase), 0) << clase;
  }
  // Starting the same object again must give the counts of a first start, with nothing doubled.
  motor.arrancarMotor();
  esperarUnoDeCadaUno();
  EXPECT_EQ(e.multitouch.escuchados(), 1);
  EXPECT_EQ(motor.cantidadTrackpads(), 1);
}

TEST_F(MotorTest, UnReintentoDeTapsPendienteNoSeDuplicaAlDetenerYArrancar) {
  e.eventos.permiso.desde = 4.0;
  motor.arrancarMotor();
  e.avanzar(2);
  motor.detenerMotor();
  e.avanzar(1);
  motor.arrancarMotor();
  e.avanzar(20);
  EXPECT_EQ(contar("Tramola: escuchando el teclado"), 1);
  EXPECT_EQ(e.eventos.tapsActivos(), 2);
  // Attempts at 0 and 3 (the new start) fail; the one retry chain succeeds at 5.
  std::map<std::string, int> acciones;
  for (const auto& ef : e.bitacora.efectos("tap")) ++acciones[ef.campos["accion"]];
  EXPECT_EQ(acciones["rechazado"], 4);
  EXPECT_EQ(acciones["creado"], 2);
}

TEST_F(MotorTest, LoQueQuedoProgramadoNoTocaAUnMotorDestruido) {
  // The engine is destroyed at 1, with the wake's re-registration due at 3 and the tap retry at 5;
  // advancing to 11 runs past both. The fixture's own `motor` is never started, so the counts
  // below can only come from `otro`.
  e.eventos.permiso.desde = 3.0;
  auto otro = std::make_unique<Motor>(facilidades(), gestos);
  otro->arrancarMotor();
  e.avanzar(1);
  e.despertar();
  // With a tap retry and a wake re-registration still queued; were either to reach the freed
  // engine, the address sanitizer would say so.
  otro.reset();
  e.avanzar(10);
  EXPECT_EQ(e.eventos.tapsActivos(), 0);
  EXPECT_EQ(e.multitouch.escuchados(), 0);
  EXPECT_EQ(contar("Tramola: escuchando 1 trackpad(s)"), 1);  // the start's, not the wake's
}

TEST_F(MotorTest, LasTeclasDeInteresSiguenALosAjustesEnElActo) {
  auto tiene = [&](std::int32_t tecla, Modificadores mods) {
    const auto& v = e.eventos.teclasDeInteres;
    return std::any_of(v.begin(), v.end(), [&](const TeclaDeInteres& t) {
      return t.tecla == tecla && t.modificadores == mods;
    });
  };
  e.preferencias.escribirDesdeFuera(ajuste::command2Arroba.clave, true);
  motor.arrancarMotor();
  EXPECT_TRUE(tiene(KEY_2, kSuper));
  e.preferencias.escribirDesdeFuera(ajuste::command2Arroba.clave, false);
  EXPECT_FALSE(tiene(KEY_2, kSuper));
  // Taps made again after a stop get the current list at once.
  motor.detenerMotor();
  // Emptied by hand, so that finding the key again proves the new start sent the list. The setting
  // changes while the engine is stopped, so the start also has to read the store afresh.
  e.eventos.teclasDeInteres.clear();
  e.preferencias.escribirDesdeFuera(ajuste::command2Arroba.clave, true);
  motor.arrancarMotor();
  EXPECT_TRUE(tiene(KEY_2, kSuper));
}

// While a combination is recorded the tap is told of no key at all, whatever the settings do
// meanwhile and across a stop and a new start; afterwards it gets the current list.
TEST_F(MotorTest, ConLasTeclasApartadasElTapNoTomaNingunaTecla) {
  e.preferencias.escribirDesdeFuera(ajuste::command2Arroba.clave, true);
  motor.arrancarMotor();
  ASSERT_FALSE(e.eventos.teclasDeInteres.empty());
  motor.apartarTeclas(true);
  EXPECT_TRUE(e.eventos.teclasDeInteres.empty());
  // Three occasions to send the list follow: a setting change, a restart and another change. The
  // request to set the keys aside has to outlive `detenerMotor`.
  e.preferencias.escribirDesdeFuera(ajuste::command2Arroba.clave, false);
  motor.detenerMotor();
  motor.arrancarMotor();
  EXPECT_TRUE(e.eventos.teclasDeInteres.empty());
  e.preferencias.escribirDesdeFuera(ajuste::command2Arroba.clave, true);
  EXPECT_TRUE(e.eventos.teclasDeInteres.empty());
  motor.apartarTeclas(false);
  EXPECT_EQ(e.eventos.teclasDeInteres, teclasDeInteres(motor.ajustes()));
  // Without this, two empty lists would satisfy the comparison above.
  EXPECT_FALSE(e.eventos.teclasDeInteres.empty());
}

TEST_F(MotorTest, CadaCambioDelAlmacenReconstruyeLaInstantaneaEnElActo) {
  motor.arrancarMotor();
  e.preferencias.escribirDesdeFuera("gestoBrillo", false);
  EXPECT_FALSE(motor.ajustes().gestoBrillo());
  // `nullopt` removes the stored value, and the registered default, true, shows through again.
  e.preferencias.escribirDesdeFuera("gestoBrillo", std::nullopt);
  EXPECT_TRUE(motor.ajustes().gestoBrillo());
  motor.detenerMotor();
  e.preferencias.escribirDesdeFuera("gestoBrillo", false);
  EXPECT_TRUE(motor.ajustes().gestoBrillo());  // a stopped engine no longer follows the store
}

TEST_F(MotorTest, UnTapDeshabilitadoPorElSistemaSeVuelveAHabilitar) {
  motor.arrancarMotor();
  e.eventos.deshabilitarPorElSistema(tipo_evento::kTapDeshabilitadoPorTiempo);
  // No time is advanced in between: the taps are enabled again while the notice is being handled.
  EXPECT_EQ(e.eventos.tapsHabilitados(), 2);
  e.eventos.deshabilitarPorElSistema(tipo_evento::kTapDeshabilitadoPorUsuario);
  EXPECT_EQ(e.eventos.tapsHabilitados(), 2);
}

}  // namespace
}  // namespace tramola
