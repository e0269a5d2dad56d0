#include "backends/linux/dbus/despertar_logind.h"

#include <gtest/gtest.h>

#include "backends/linux/servicios_prueba.h"
#include "backends/posix/archivos_posix.h"
#include "backends/posix/ausentes_posix.h"
#include "backends/posix/notificaciones_posix.h"
#include "backends/posix/reloj_posix.h"
#include "backends/posix/utiles_posix.h"
#include "engine/motor.h"
#include "platform/almacen_memoria.h"

namespace tramola::linux_ {
namespace {

using posix::prueba::RegistroMemoria;

// One trackpad that is always there.
class UnTrackpad final : public Multitouch {
  struct Lista final : ListaDispositivosMT {
    // One device at each query, which is why the engine's log line is expected to say "1
    // trackpad(s)".
    std::size_t cantidad() const override { return 1; }
    DispositivoMT dispositivo(std::size_t) const override { return {1}; }
  };

 public:
  bool cargar(std::string&) override { return true; }
  RefListaDispositivos crearListaDispositivos() override { return std::make_shared<Lista>(); }
  void registrarCallbackCuadros(DispositivoMT, ReceptorCuadros&) override {}
  void desregistrarCallbackCuadros(DispositivoMT, ReceptorCuadros&) override {}
  void iniciarDispositivo(DispositivoMT) override {}
  void detenerDispositivo(DispositivoMT) override {}
};

class NingunGesto final : public SumideroGestos {
 public:
  void recibir(const AccionGesto&) override {}
};

// Emits logind's PrepareForSleep through python3-dbusmock's own method.
void emitirPrepararSuspension(BusDbus& bus, bool antesDeDormir) {
  // A failed ASSERT in here ends this helper alone; the test that called it carries on to its own
  // checks.
  sd_bus_message* m = nullptr;
  ASSERT_GE(sd_bus_message_new_method_call(bus.get(), &m, "org.freedesktop.login1",
                                           "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                                           "EmitSignal"),
            0);
  MensajeDbus llamada(m);
  // EmitSignal takes the interface, the signal's name, its signature and then an array of variants
  // with the arguments, here a single boolean.
  sd_bus_message_append(m, "sss", "org.freedesktop.login1.Manager", "PrepareForSleep", "b");
  sd_bus_message_open_container(m, 'a', "v");
  sd_bus_message_append(m, "v", "b", antesDeDormir ? 1 : 0);
  sd_bus_message_close_container(m);
  ErrorDbus error;
  sd_bus_message* respuesta = nullptr;
  int r = sd_bus_call(bus.get(), m, 0, &error, &respuesta);
  // The reply gets its holder before the ASSERT, which would leave the function on an error.
  MensajeDbus liberar(respuesta);
  ASSERT_GE(r, 0) << error.texto(r);
}

TEST(DespertarLogindTest, ReRegistraLosTrackpadsDosSegundosDespuesDeDespertar) {
  if (!prueba::existe(prueba::BusPrivado::kDbusDaemon)) GTEST_SKIP() << "falta dbus-daemon";
  if (!prueba::hayDbusmock()) GTEST_SKIP() << "falta python3-dbusmock";
  prueba::BusPrivado bus;
  ASSERT_FALSE(bus.direccion().empty()) << "dbus-daemon no arrancó";
  prueba::Hijo logind(prueba::ordenDbusmock({"--template", "logind"}),
                      {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.direccion()});
  ASSERT_TRUE(bus.esperarNombre("org.freedesktop.login1")) << "dbusmock no arrancó";

  posix::BuclePosix bucle;
  posix::RelojPosix reloj;
  posix::NotificacionesPosix notificaciones;
  posix::ArchivosPosix archivos;
  posix::EventosAusentes eventos;
  RegistroMemoria registro;
  AlmacenMemoria preferencias;
  UnTrackpad multitouch;
  NingunGesto gestos;
  Motor motor(FacilidadesMotor{reloj, bucle, preferencias, archivos, notificaciones, registro,
                               multitouch, eventos},
              gestos);
  motor.arrancarMotor();

  std::string error;
  auto conexion = BusDbus::abrirDireccion(bus.direccion(), error);
  ASSERT_TRUE(conexion) << error;
  auto despertar = DespertarLogind::seguir(std::move(*conexion), bucle, notificaciones, registro);
  ASSERT_TRUE(despertar);

  std::vector<double> despertares;
  auto s = notificaciones.observar(Notificacion::sistemaDesperto,
                                   [&] { despertares.push_back(reloj.monotonico()); });
  // Drops what starting the engine logged, so that the next line can come only from the wake-up.
  registro.lineas.clear();
  auto emisor = BusDbus::abrirDireccion(bus.direccion(), error);
  ASSERT_TRUE(emisor) << error;
  // Going to sleep is no wake-up.
  emitirPrepararSuspension(*emisor, true);
  emitirPrepararSuspension(*emisor, false);

  std::optional<double> registrados;
  bucle.ejecutarHasta(
      [&] {
        // Takes the time when the first line is seen; later passes leave it as it is.
        if (!registrados && !registro.lineas.empty()) registrados = reloj.monotonico();
        return registrados.has_value();
      },
      20);
  // Two signals were emitted, but the one with true must not count: a second entry here would mean
  // that going to sleep was taken for waking.
  ASSERT_EQ(despertares.size(), 1u);
  ASSERT_TRUE(registrados) << "no se volvieron a registrar los trackpads";
  EXPECT_EQ(registro.lineas, (std::vector<std::string>{"Tramola: escuchando 1 trackpad(s)"}));
  // A lower bound with a millisecond of slack for timer rounding: a wake-up at 10.000 and a line
  // at 11.9995 pass, a line at 11.990 does not.
  EXPECT_GE(*registrados - despertares[0], 2.0 - 1e-3);
  motor.detenerMotor();
}

}  // namespace
}  // namespace tramola::linux_
