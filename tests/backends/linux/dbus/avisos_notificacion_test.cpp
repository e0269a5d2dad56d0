#include "backends/linux/dbus/avisos_notificacion.h"

#include <gtest/gtest.h>

#include "backends/linux/servicios_prueba.h"
#include "backends/linux/wayland/escritorio_falso.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/utiles_posix.h"
#include "files/globo.h"

namespace tramola::linux_ {
namespace {

class MedidorFijo final : public MedidorTexto {
 public:
  double anchoNatural(std::string_view texto, Fuente) const override {
    return 7.0 * static_cast<double>(texto.size());
  }
};

// The bubble on a Wayland desktop, through a notification service of its own (python3-dbusmock's
// notification daemon) on a private session bus.
class AvisosNotificacionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!prueba::existe(prueba::BusPrivado::kDbusDaemon)) GTEST_SKIP() << "falta dbus-daemon";
    if (!prueba::hayDbusmock()) GTEST_SKIP() << "falta python3-dbusmock";
    bus.emplace();
    ASSERT_FALSE(bus->direccion().empty()) << "dbus-daemon no arrancó";
  }
  void servir(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"-l", tmp.ruta() + "/llamadas", "--template",
                                  "notification_daemon"};
    args.insert(args.end(), extra.begin(), extra.end());
    servicio.emplace(prueba::ordenDbusmock(args),
                     std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus->direccion()},
                     false, true);
    ASSERT_TRUE(bus->esperarNombre("org.freedesktop.Notifications"));
  }
  std::string llamadas() {
    return posix::prueba::leerArchivo(tmp.ruta() + "/llamadas").value_or("");
  }
  bool esperarLlamada(const std::string& que, double segundos = 10) {
    return bucle.ejecutarHasta([&] { return llamadas().find(que) != std::string::npos; }, segundos);
  }

  posix::prueba::CarpetaTemporal tmp;
  posix::prueba::RegistroMemoria registro;
  std::optional<prueba::BusPrivado> bus;
  std::optional<prueba::Hijo> servicio;
  posix::BuclePosix bucle;
  MedidorFijo medidor;
  prueba::EscritorioFalso escritorio;  // no screens, as a desktop that tells none
};

TEST_F(AvisosNotificacionTest, ElGloboEsUnaNotificacionConElMismoTextoQueSeVaConEl) {
  servir();
  PanelesAvisoNotificacion paneles(bucle, bucle, registro, bus->direccion());
  Globo globo(paneles, medidor, escritorio, bucle);
  globo.mostrarGlobo("Copiado: pegalo con Ctrl+V", std::string_view("informe <final> & más.pdf"));
  ASSERT_TRUE(esperarLlamada("Notify")) << llamadas();
  const std::string l = llamadas();
  EXPECT_NE(l.find("\"Tramola\""), std::string::npos) << l;
  EXPECT_NE(l.find("\"Copiado: pegalo con Ctrl+V\""), std::string::npos) << l;
  // The service reads markup: the name is shown as it is.
  EXPECT_NE(l.find("informe &lt;final&gt; &amp; más.pdf"), std::string::npos) << l;
  EXPECT_NE(l.find("transient"), std::string::npos) << l;
  EXPECT_EQ(l.find("CloseNotification"), std::string::npos) << "se fue antes de tiempo";
  // Taken down when the bubble would have faded out.
  ASSERT_TRUE(
      esperarLlamada("CloseNotification 1", kSegundosGloboVisible + kSegundosFundidoGlobo + 5))
      << llamadas();
  // A second bubble while the first shows replaces it.
  globo.mostrarGlobo("Uno");
  globo.mostrarGlobo("Dos");
  ASSERT_TRUE(esperarLlamada("\"Dos\"")) << llamadas();
  EXPECT_TRUE(esperarLlamada("CloseNotification 2")) << llamadas();
  EXPECT_TRUE(registro.lineas.empty());
}

// Nothing waits for the service: a bubble that goes before its answer came is taken down once it
// comes.
TEST_F(AvisosNotificacionTest, ElQueSeVaAntesDeLaRespuestaSeCierraAlLlegar) {
  servir();
  PanelesAvisoNotificacion paneles(bucle, bucle, registro, bus->direccion());
  auto primero = paneles.crearPanel({"Primero", ""}, {});
  primero->ordenarAlFrente();
  ASSERT_TRUE(esperarLlamada("\"Primero\"")) << llamadas();
  auto panel = paneles.crearPanel({"Rápido", ""}, {});
  panel->ordenarAlFrente();
  panel->ordenarFuera();
  ASSERT_TRUE(esperarLlamada("CloseNotification 2")) << llamadas();
  EXPECT_LT(llamadas().find("\"Rápido\""), llamadas().find("CloseNotification 2"));
  // Gone before the service said how it reads the text: never shown at all.
  PanelesAvisoNotificacion otros(bucle, bucle, registro, bus->direccion());
  otros.crearPanel({"Nunca", ""}, {})->ordenarAlFrente();
  bucle.ejecutarHasta([] { return false; }, 0.3);
  EXPECT_EQ(llamadas().find("\"Nunca\""), std::string::npos) << llamadas();
}

TEST_F(AvisosNotificacionTest, SinMarcadoElTextoVaTalCual) {
  servir({"-p", "{\"capabilities\": \"body\"}"});
  PanelesAvisoNotificacion paneles(bucle, bucle, registro, bus->direccion());
  auto panel = paneles.crearPanel({"Título", "a & b"}, {});
  ASSERT_TRUE(panel);
  panel->ordenarAlFrente();
  ASSERT_TRUE(esperarLlamada("Notify")) << llamadas();
  EXPECT_NE(llamadas().find("\"a & b\""), std::string::npos) << llamadas();
}

TEST_F(AvisosNotificacionTest, SinServicioDeNotificacionesLoDiceUnaVez) {
  PanelesAvisoNotificacion paneles(bucle, bucle, registro, bus->direccion());
  for (const char* t : {"Uno", "Dos"}) {
    auto panel = paneles.crearPanel({t, ""}, {});
    panel->ordenarAlFrente();
    panel->ordenarFuera();
    bucle.ejecutarHasta([&] { return !registro.lineas.empty(); }, 5);
  }
  bucle.ejecutarHasta([] { return false; }, 0.2);
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_NE(registro.lineas[0].find("org.freedesktop.Notifications"), std::string::npos)
      << registro.lineas[0];
  // The service that comes later shows the next one.
  servir();
  auto tres = paneles.crearPanel({"Tres", ""}, {});
  tres->ordenarAlFrente();
  EXPECT_TRUE(esperarLlamada("\"Tres\"")) << llamadas();
}

}  // namespace
}  // namespace tramola::linux_
