// The active session's user as the keyboard service reads it, from python3-dbusmock's logind on
// a bus of the test's own: none before any session, the user of the one made active, and the
// switch to another user's, told through the seat's PropertiesChanged.
#include "entrada/sesion_logind.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include "backends/linux/servicios_prueba.h"

namespace tramola::entrada {
namespace {

using linux_::prueba::BusPrivado;
using linux_::prueba::Hijo;

constexpr const char* kLogind = "org.freedesktop.login1";

// A call to dbusmock's control interface, on its own connection to `direccion`.
template <class... A>
bool llamar(const std::string& direccion, const char* metodo, const char* firma, A... args) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return false;
  sd_bus_set_address(bus, direccion.c_str());
  sd_bus_set_bus_client(bus, 1);
  bool bien = sd_bus_start(bus) >= 0;
  sd_bus_error e = SD_BUS_ERROR_NULL;
  bien = bien &&
         sd_bus_call_method(bus, kLogind, "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                            metodo, &e, nullptr, firma, args...) >= 0;
  sd_bus_error_free(&e);
  sd_bus_flush_close_unref(bus);
  return bien;
}

// Processes the bus as the service's loop does until the active user is `uid`, at most 10 s.
bool hastaQueSea(SesionLogind& s, uid_t uid) {
  for (int i = 0; i < 200 && s.usuario() != uid; ++i) {
    pollfd p{s.fd(), s.eventos(), 0};
    ::poll(&p, 1, 50);
    s.atender();
  }
  return s.usuario() == uid;
}

TEST(SesionLogind, SigueAlUsuarioDeLaSesionActiva) {
  if (!linux_::prueba::existe(BusPrivado::kDbusDaemon) || !linux_::prueba::hayDbusmock()) {
    GTEST_SKIP() << "faltan dbus-daemon o python3-dbusmock (sudo apt-get install dbus "
                    "python3-dbusmock)";
  }
  BusPrivado bus;
  ASSERT_FALSE(bus.direccion().empty()) << "dbus-daemon no arrancó";
  Hijo logind(linux_::prueba::ordenDbusmock({"--system", "-t", "logind"}),
              {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.direccion()}, false, true);
  ASSERT_TRUE(bus.esperarNombre(kLogind)) << "dbusmock no sirvió logind";
  ASSERT_TRUE(llamar(bus.direccion(), "AddSeat", "s", "seat0"));
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.direccion().c_str(), 1);

  SesionLogind s;
  std::string error;
  ASSERT_TRUE(s.abrir(error)) << error;
  EXPECT_FALSE(s.usuario());

  ASSERT_TRUE(llamar(bus.direccion(), "AddSession", "ssusb", "c1", "seat0", 1000u, "ana", 1));
  EXPECT_TRUE(hastaQueSea(s, 1000));

  ASSERT_TRUE(llamar(bus.direccion(), "AddSession", "ssusb", "c2", "seat0", 1001u, "beto", 1));
  EXPECT_TRUE(hastaQueSea(s, 1001));
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace tramola::entrada
