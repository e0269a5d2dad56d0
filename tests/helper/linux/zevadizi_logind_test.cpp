// The real helper on a system bus of the test's own, with python3-dbusmock standing in for
// logind and UPower: its readings, its inhibitor, its suspend, and its life across the bus going
// away and coming back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <optional>

#include "backends/linux/servicios_prueba.h"
#include "backends/posix/utiles_posix.h"
#include "dbus/bus_dbus.h"
#include "helper/posix/zevadizi_prueba.h"
#include "lid/protocolo_zevadizi.h"

namespace tramola::helper_linux {
namespace {

namespace fs = std::filesystem;
using linux_::BusDbus;
using linux_::ErrorDbus;
using linux_::MensajeDbus;
using linux_::prueba::Hijo;
using posix::prueba::conectar;
using posix::prueba::esperar;
using posix::prueba::Lineas;
using posix::prueba::partir;
using posix::prueba::pedir;
using posix::prueba::ZevadiziPrueba;

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindRuta = "/org/freedesktop/login1";
constexpr const char* kGestor = "org.freedesktop.login1.Manager";
constexpr const char* kUpower = "org.freedesktop.UPower";
constexpr const char* kPantalla = "/org/freedesktop/UPower/devices/DisplayDevice";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kPropiedades = "org.freedesktop.DBus.Properties";

// The four strings stand in the order Inhibit takes them, which is also how each ListInhibitors
// row begins. The uid and pid that end a row are not kept.
struct Inhibidor {
  std::string que, quien, porque, modo;
};

// A bus of the test's own at a fixed address, so that it can go away and come back, with
// logind's and UPower's stand-ins on it. The helper finds it through $DBUS_SYSTEM_BUS_ADDRESS.
class SistemaDeMentira {
 public:
  // The address depends only on the folder, so it is known before any daemon runs and is the same
  // after each levantar().
  explicit SistemaDeMentira(const std::string& carpeta)
      : carpeta_(carpeta), direccion_("unix:path=" + carpeta + "/bus") {}

  // Brings the bus and both services up: lid open, on external power, no battery.
  bool levantar() {
    // A socket file left by an earlier daemon would keep the new one from binding the same path.
    fs::remove(carpeta_ + "/bus");
    daemon_.emplace(
        std::vector<std::string>{linux_::prueba::BusPrivado::kDbusDaemon, "--session", "--nofork",
                                 "--nopidfile", "--address=" + direccion_, "--print-address=3"},
        std::vector<std::string>{}, true, true);
    // Waits for the daemon's first line before going on; without one there is no bus for the
    // services or the connection to use.
    if (!daemon_->primeraLinea(20)) return false;
    std::vector<std::string> entorno{"DBUS_SYSTEM_BUS_ADDRESS=" + direccion_};
    logind_.emplace(
        linux_::prueba::ordenDbusmock({"--system", "-t", "logind", "-l", registroLogind()}),
        entorno, false, true);
    upower_.emplace(
        linux_::prueba::ordenDbusmock({"--system", "-t", "upower", "-l", registroUpower()}),
        entorno, false, true);
    std::string error;
    conexion_ = BusDbus::abrirDireccion(direccion_, error);
    // A started process does not own its bus name yet. Calls sent before both names have owners
    // would fail, so levantar() returns true only after that.
    if (!conexion_ || !esperar([&] { return conexion_->tieneDueno(kLogind); }, 20) ||
        !esperar([&] { return conexion_->tieneDueno(kUpower); }, 20)) {
      return false;
    }
    return llamar(kLogind, kLogindRuta, kMock, "AddProperty", "ssv", kGestor, "LidClosed", "b", 0);
  }
  // Clients go before the bus they use. Until levantar() runs again conexion_ is empty, so no
  // method that makes a bus call may be used in between.
  void tirar() {
    conexion_.reset();
    upower_.reset();
    logind_.reset();
    daemon_.reset();
  }
  // The daemon and the test's connection stay up: the bus still answers, but the two names have no
  // owner.
  void tirarServicios() {
    upower_.reset();
    logind_.reset();
  }

  // The variadic arguments must match `tipos` in exact C type, since nothing converts them: int
  // for "b", uint64_t for "t", double for "d". A "v" takes two or more, its own signature and then
  // the value, as in "b", 0. The call waits for the reply, so a property set through it has
  // changed by the time it returns. A failure marks the test as failed but does not stop it.
  bool llamar(const char* destino, const char* ruta, const char* interfaz, const char* metodo,
              const char* tipos, ...) {
    va_list args;
    va_start(args, tipos);
    ErrorDbus e;
    int r = sd_bus_call_methodv(conexion_->get(), destino, ruta, interfaz, metodo, &e, nullptr,
                                tipos, args);
    va_end(args);
    EXPECT_GE(r, 0) << metodo << ": " << e.texto(r);
    return r >= 0;
  }
  // The bool is promoted to int when passed as a variadic argument, which is what "b" reads.
  void tapaCerrada(bool cerrada) {
    llamar(kLogind, kLogindRuta, kPropiedades, "Set", "ssv", kGestor, "LidClosed", "b", cerrada);
  }
  // On battery with `carga` percent, or on external power (none).
  void bateria(std::optional<double> carga) {
    // With 42.7, OnBattery becomes true, then the battery is present at 42.7 percent. With no
    // value only OnBattery changes, and the display device keeps its last presence and percentage.
    llamar(kUpower, "/org/freedesktop/UPower", kPropiedades, "Set", "ssv", kUpower, "OnBattery",
           "b", carga.has_value());
    if (!carga) return;
    const char* dispositivo = "org.freedesktop.UPower.Device";
    llamar(kUpower, kPantalla, kPropiedades, "Set", "ssv", dispositivo, "IsPresent", "b", 1);
    llamar(kUpower, kPantalla, kPropiedades, "Set", "ssv", dispositivo, "Percentage", "d", *carga);
  }

  // An inhibitor taken by the test, held until its descriptor is closed.
  int inhibir(const Inhibidor& i) {
    ErrorDbus e;
    sd_bus_message* m = nullptr;
    int r = sd_bus_call_method(conexion_->get(), kLogind, kLogindRuta, kGestor, "Inhibit", &e, &m,
                               "ssss", i.que.c_str(), i.quien.c_str(), i.porque.c_str(),
                               i.modo.c_str());
    MensajeDbus respuesta(m);
    int fd = -1;
    if (r < 0 || sd_bus_message_read(m, "h", &fd) <= 0) return -1;
    // The descriptor read belongs to the reply and is closed with it, so the caller gets a
    // duplicate of its own to close. Close-on-exec matters: a helper started later would otherwise
    // inherit a copy and keep the inhibitor held after the test closes its own.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  // A failed call gives an empty list, the same as having no inhibitors.
  std::vector<Inhibidor> inhibidores() {
    std::vector<Inhibidor> r;
    ErrorDbus e;
    sd_bus_message* m = nullptr;
    int res = sd_bus_call_method(conexion_->get(), kLogind, kLogindRuta, kGestor, "ListInhibitors",
                                 &e, &m, "");
    MensajeDbus respuesta(m);
    if (res < 0 || sd_bus_message_enter_container(m, 'a', "(ssssuu)") <= 0) return r;
    const char *que, *quien, *porque, *modo;
    std::uint32_t uid, pid;
    // The read gives a positive result per row and 0 at the end of the array. The char pointers
    // point into the reply, so they are copied into strings while it is still alive.
    while (sd_bus_message_read(m, "(ssssuu)", &que, &quien, &porque, &modo, &uid, &pid) > 0) {
      r.push_back({que, quien, porque, modo});
    }
    return r;
  }
  // Whether the helper's inhibitor is held.
  bool bloqueado() {
    auto lista = inhibidores();
    // The list of what is blocked is compared as a whole string, so the same two parts in another
    // order would not match.
    return std::any_of(lista.begin(), lista.end(), [](const Inhibidor& i) {
      return i.quien == "Tramola" && i.que == "handle-lid-switch:sleep" && i.modo == "block";
    });
  }

  // The calls logind's (or UPower's) stand-in received, in order, without their time stamps. Its
  // Get logs a GetAll of its own, which is left out.
  Lineas llamadasLogind() const { return llamadas(registroLogind()); }
  Lineas llamadasUpower() const { return llamadas(registroUpower()); }
  static Lineas llamadas(const std::string& registro) {
    Lineas r;
    for (const auto& l : partir(ZevadiziPrueba::leer(registro))) {
      // Drops everything up to the first space: "12.345 Suspend False" becomes "Suspend False". In
      // a line without spaces, npos + 1 wraps to 0 and the line is kept whole.
      auto llamada = l.substr(l.find(' ') + 1);
      if (!llamada.starts_with("GetAll ")) r.push_back(llamada);
    }
    return r;
  }
  // Counts by prefix over the whole log, not since the last look: "Suspend" also counts "Suspend
  // False", and "Inhibit" would include inhibitors taken by the test itself.
  std::size_t cuantas(const std::string& comienzo) const {
    auto l = llamadasLogind();
    return std::count_if(l.begin(), l.end(),
                         [&](const auto& x) { return x.starts_with(comienzo); });
  }

  const std::string& direccion() const { return direccion_; }
  std::string registroLogind() const { return carpeta_ + "/logind.log"; }
  std::string registroUpower() const { return carpeta_ + "/upower.log"; }

 private:
  std::string carpeta_;
  std::string direccion_;
  // Members are destroyed in reverse order, so with conexion_ declared last, destruction follows
  // the same order as tirar().
  std::optional<Hijo> daemon_, logind_, upower_;
  std::optional<BusDbus> conexion_;
};

// SetUp() brings up only the bus and its services. Each test calls arrancar() itself, after
// setting the lid, battery and sessions the helper should find when it starts.
class ZevadiziLogind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!linux_::prueba::existe(linux_::prueba::BusPrivado::kDbusDaemon) ||
        !linux_::prueba::hayDbusmock()) {
      GTEST_SKIP() << "hacen falta dbus-daemon y python3-dbusmock";
    }
    ASSERT_TRUE(sistema.levantar());
  }

  // The helper on that bus: no pmset, so logind is chosen.
  void arrancar() { zevadizi.arrancar(); }
  std::optional<LineaEstado> estado(int fd) { return leerLineaEstado(pedir(fd, "estado\n")); }
  // The reply to configurar is a status line too, so one exchange both sets the values and shows
  // the resulting action. A reply that cannot be read as one gives an empty optional.
  std::optional<LineaEstado> configurar(int fd, const std::string& valores) {
    return leerLineaEstado(pedir(fd, "configurar " + valores + "\n"));
  }
  std::size_t lineasErrores(const std::string& texto) {
    auto l = partir(ZevadiziPrueba::leer(zevadizi.errores()));
    return std::count_if(l.begin(), l.end(),
                         [&](const auto& x) { return x.find(texto) != std::string::npos; });
  }

  // Declaration order matters: the folder holds the bus socket, the variable needs the bus
  // address, and the helper must start with that variable set. Destruction runs backwards, so the
  // helper goes before its bus and the folder goes last.
  posix::prueba::CarpetaTemporal carpetaBus;
  SistemaDeMentira sistema{carpetaBus.ruta()};
  posix::prueba::VariableEntorno entorno{"DBUS_SYSTEM_BUS_ADDRESS", sistema.direccion()};
  ZevadiziPrueba zevadizi{{"--pmset", "/no/hay/pmset"}};
};

TEST_F(ZevadiziLogind, LeeTapaEnergiaInactividadReposoYBloqueosDeOtrosYCaeAlKernelSinServicios) {
  sistema.tapaCerrada(true);
  sistema.bateria(42.7);
  // Session c1 has been idle for 100 s; logind sleeps the machine after 9.5 minutes of idleness.
  sistema.llamar(kLogind, kLogindRuta, kMock, "AddSession", "ssusb", "c1", "seat0", 1000u, "ana",
                 1);
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // In microseconds of the monotonic clock: at 5000 s this gives 4,900,000,000. Dropping the
  // nanoseconds makes the idle time 100 s or slightly more, hence the lower bound of 100 checked
  // below; the upper bound leaves room for a slow start.
  std::uint64_t hace100 = (static_cast<std::uint64_t>(t.tv_sec) - 100) * 1000000u;
  const char* sesion = "/org/freedesktop/login1/session/c1";
  sistema.llamar(kLogind, sesion, kPropiedades, "Set", "ssv", "org.freedesktop.login1.Session",
                 "IdleSinceHintMonotonic", "t", hace100);
  sistema.llamar(kLogind, sesion, kPropiedades, "Set", "ssv", "org.freedesktop.login1.Session",
                 "IdleHint", "b", 1);
  sistema.llamar(kLogind, kLogindRuta, kPropiedades, "Set", "ssv", kGestor, "IdleAction", "s",
                 "suspend");
  sistema.llamar(kLogind, kLogindRuta, kPropiedades, "Set", "ssv", kGestor, "IdleActionUSec", "t",
                 std::uint64_t{570'000'000});
  int musica = sistema.inhibir({"idle:sleep", "reproductor", "música", "block"});
  ASSERT_GE(musica, 0);
  // Neither a delay nor a block of something else keeps the machine awake.
  int demora = sistema.inhibir({"sleep", "otro", "guardar", "delay"});
  // It does name idle and is a block, yet once the player's inhibitor goes otraApp is expected to
  // be false: idle without sleep is not enough.
  int apagado = sistema.inhibir({"shutdown:idle", "otro", "actualizar", "block"});

  arrancar();
  EXPECT_EQ(lineasErrores("el reposo se maneja con logind"), 1u)
      << ZevadiziPrueba::leer(zevadizi.errores());
  int fd = conectar(zevadizi.socket());
  auto e = estado(fd);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->tapaCerrada);
  EXPECT_FALSE(e->enchufada);
  // The fraction is cut, not rounded: 42.7 reads as 42.
  EXPECT_EQ(e->bateria, 42);
  EXPECT_GE(e->sinUso, 100);
  EXPECT_LT(e->sinUso, 130);
  // 570 s are 9.5 minutes, reported as 10 and not cut to 9.
  EXPECT_EQ(e->sistema, 10);
  EXPECT_TRUE(e->otraApp);

  ::close(musica);
  ASSERT_TRUE(esperar([&] { return sistema.inhibidores().size() == 2; }));
  // A steady reading asks the services only for what it reads (the idle action is kept a while).
  auto nuevas = [](const Lineas& todas, std::size_t desde) {
    return Lineas(todas.begin() + static_cast<long>(desde), todas.end());
  };
  // Taken after the wait above, because the test's own ListInhibitors calls land in the same log
  // and would spoil the exact comparison.
  auto antesLogind = sistema.llamadasLogind().size();
  auto antesUpower = sistema.llamadasUpower().size();
  e = estado(fd);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->otraApp);
  EXPECT_EQ(
      nuevas(sistema.llamadasLogind(), antesLogind),
      (Lineas{"Get /org/freedesktop/login1 org.freedesktop.login1.Manager.LidClosed",
              "Get /org/freedesktop/login1/seat/seat0 org.freedesktop.login1.Seat."
              "ActiveSession",
              "Get /org/freedesktop/login1/session/c1 org.freedesktop.login1.Session.IdleHint",
              "Get /org/freedesktop/login1/session/c1 org.freedesktop.login1.Session."
              "IdleSinceHintMonotonic",
              "ListInhibitors"}));
  EXPECT_EQ(nuevas(sistema.llamadasUpower(), antesUpower),
            (Lineas{"Get /org/freedesktop/UPower org.freedesktop.UPower.OnBattery",
                    "Get /org/freedesktop/UPower/devices/DisplayDevice "
                    "org.freedesktop.UPower.Device.IsPresent",
                    "Get /org/freedesktop/UPower/devices/DisplayDevice "
                    "org.freedesktop.UPower.Device.Percentage"}));
  ::close(demora);
  ::close(apagado);

  // Without the services, the kernel's readings: an open lid, external power, 77 %.
  fs::create_directories(zevadizi.tmp.ruta() + "/ps/BAT0");
  // The battery files are in place before the services go, so the very next reading can find them.
  posix::prueba::escribirArchivo(zevadizi.tmp.ruta() + "/ps/BAT0/type", "Battery\n");
  posix::prueba::escribirArchivo(zevadizi.tmp.ruta() + "/ps/BAT0/capacity", "77\n");
  sistema.tirarServicios();
  e = estado(fd);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->tapaCerrada);
  EXPECT_TRUE(e->enchufada);
  EXPECT_EQ(e->bateria, 77);
  EXPECT_EQ(e->sinUso, 0);
  EXPECT_FALSE(e->otraApp);
  ::close(fd);
}

TEST_F(ZevadiziLogind, SostieneElBloqueoMientrasHaceFaltaYSuspendeUnaSolaVez) {
  sistema.tapaCerrada(true);
  sistema.bateria(42);
  arrancar();
  // Starting up takes no inhibitor, even with the lid closed; it takes a client's configurar.
  EXPECT_EQ(sistema.cuantas("Inhibit"), 0u);

  int fd = conectar(zevadizi.socket());
  auto e = configurar(fd, "1 15 60 20");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->accion, AccionTapa::despierta);
  EXPECT_TRUE(sistema.bloqueado());
  EXPECT_EQ(sistema.cuantas("Inhibit \"handle-lid-switch:sleep\" \"Tramola\""), 1u)
      << ZevadiziPrueba::leer(sistema.registroLogind());
  // The helper's own inhibitor is not another program asking to stay awake.
  EXPECT_FALSE(e->otraApp);

  // The client goes: the inhibitor is let go.
  ::close(fd);
  // The helper learns of the closed socket on its own side, so the release has to be waited for.
  EXPECT_TRUE(esperar([&] { return !sistema.bloqueado(); }));
  EXPECT_EQ(zevadizi.registroSinMarcas().back(), "normal (Tramola se desconectó)");

  // The battery falls under the cut: the inhibitor goes and logind suspends, once.
  fd = conectar(zevadizi.socket());
  // The previous client's settings ended with it, so the new one has to send them again before the
  // inhibitor is taken.
  ASSERT_TRUE(configurar(fd, "1 15 60 20"));
  EXPECT_TRUE(sistema.bloqueado());
  sistema.bateria(19.9);
  e = configurar(fd, "1 15 60 20");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->accion, AccionTapa::dormirYa);
  EXPECT_TRUE(esperar([&] { return !sistema.bloqueado(); }));
  EXPECT_EQ(sistema.cuantas("Suspend False"), 1u) << ZevadiziPrueba::leer(sistema.registroLogind());
  // Same settings and same charge again: the count must stay at 1, or a machine woken with a low
  // battery would be suspended on every request.
  ASSERT_TRUE(configurar(fd, "1 15 60 20"));
  EXPECT_EQ(sistema.cuantas("Suspend"), 1u);
  EXPECT_EQ(zevadizi.registroSinMarcas().back(),
            "dormirYa (tapa cerrada, batería 19 %, sin uso 0 s)");

  // Killed while holding it, the helper leaves no inhibitor behind.
  sistema.bateria(50);
  ASSERT_TRUE(configurar(fd, "1 15 60 20"));
  EXPECT_TRUE(sistema.bloqueado());
  // SIGKILL gives the helper no chance to clean up. The kernel closes its descriptors, and that
  // alone frees the inhibitor.
  zevadizi.detener(SIGKILL);
  EXPECT_TRUE(esperar([&] { return !sistema.bloqueado(); }));
  ::close(fd);
}

TEST_F(ZevadiziLogind, DetenidoConSigtermSueltaElBloqueoYLoAnota) {
  sistema.tapaCerrada(true);
  arrancar();
  int fd = conectar(zevadizi.socket());
  ASSERT_TRUE(configurar(fd, "1 15 60 20"));
  ASSERT_TRUE(sistema.bloqueado());
  int estado = zevadizi.detener(SIGTERM);
  // A helper killed by the signal would fail here: it has to handle SIGTERM and exit by itself
  // with 0.
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
  EXPECT_TRUE(esperar([&] { return !sistema.bloqueado(); }));
  auto lineas = zevadizi.registroSinMarcas();
  // Guards the end() - 2 below, which needs at least two lines.
  ASSERT_GE(lineas.size(), 2u);
  EXPECT_EQ(Lineas(lineas.end() - 2, lineas.end()),
            (Lineas{"normal (zevadizi se detiene)", "zevadizi detenido (SIGTERM)"}));
  ::close(fd);
}

TEST_F(ZevadiziLogind, SobreviveAQueElBusSeVayaYVuelvaYRetomaElBloqueo) {
  sistema.tapaCerrada(true);
  arrancar();
  int fd = conectar(zevadizi.socket());
  ASSERT_TRUE(configurar(fd, "1 15 0 20"));
  ASSERT_TRUE(sistema.bloqueado());

  sistema.tirar();
  ASSERT_TRUE(esperar([&] { return lineasErrores("se perdió la conexión con el bus") == 1; }))
      << ZevadiziPrueba::leer(zevadizi.errores());
  // Its client is still served, from the kernel's readings, and told that nothing holds the
  // machine awake meanwhile.
  EXPECT_TRUE(esperar([&] {
    auto e = estado(fd);
    return e && !e->controlaReposo;
  }));
  for (int i = 0; i < 3; ++i) {
    auto e = estado(fd);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->tapaCerrada);
    EXPECT_EQ(e->accion, AccionTapa::despierta);
  }

  ASSERT_TRUE(sistema.levantar());
  sistema.tapaCerrada(true);
  EXPECT_TRUE(esperar(
      [&] {
        auto e = estado(fd);
        return e && e->tapaCerrada;
      },
      15));
  EXPECT_TRUE(esperar([&] { return sistema.bloqueado(); }, 15));
  auto e = estado(fd);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->controlaReposo);
  EXPECT_EQ(lineasErrores("se perdió la conexión con el bus"), 1u);
  EXPECT_EQ(lineasErrores("de nuevo conectado al bus del sistema"), 1u)
      << ZevadiziPrueba::leer(zevadizi.errores());
  // Nothing of this reached the helper's log: the client never went.
  EXPECT_EQ(zevadizi.registroSinMarcas().size(), 3u);
  ::close(fd);
}

// Neither pmset nor logind: the helper runs and answers, and every answer says that it cannot
// change the system's sleep, so that the application does not call the feature active.
TEST(ZevadiziSinMandos, CadaRespuestaDiceQueNoControlaElReposo) {
  posix::prueba::CarpetaTemporal sinBus;
  posix::prueba::VariableEntorno entorno{"DBUS_SYSTEM_BUS_ADDRESS",
                                         "unix:path=" + sinBus.ruta() + "/no-hay-bus"};
  ZevadiziPrueba zevadizi{{"--pmset", "/no/hay/pmset"}};
  zevadizi.arrancar();
  EXPECT_NE(ZevadiziPrueba::leer(zevadizi.errores()).find("el reposo no se puede cambiar"),
            std::string::npos);
  int fd = conectar(zevadizi.socket());
  for (const char* pedido : {"configurar 1 15 60 20\n", "estado\n"}) {
    auto e = leerLineaEstado(pedir(fd, pedido));
    ASSERT_TRUE(e) << pedido;
    EXPECT_TRUE(e->activo);
    EXPECT_EQ(e->accion, AccionTapa::despierta);
    EXPECT_FALSE(e->controlaReposo) << pedido;
  }
  ::close(fd);
}

}  // namespace
}  // namespace tramola::helper_linux
