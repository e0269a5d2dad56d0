// The data-control clipboard on a real compositor, read back by wl-paste as any program pastes:
// the types offered and each one's content, the selection lost to another client's copy, a
// reader that never reads. sway offers wlroots' form; Weston offers none and says so.
#include "backends/linux/wayland/comun/portapapeles_data_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/linux/wayland/sway_prueba.h"
#include "backends/posix/bucle_posix.h"
#include "main/weston_prueba.h"

namespace tramola::linux_ {
namespace {

namespace prueba = linux_::prueba;
using posix::prueba::VariableEntorno;

constexpr const char* kWlPaste = "/usr/bin/wl-paste";
constexpr const char* kWlCopy = "/usr/bin/wl-copy";

class PortapapelesSwayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sway_.motivo().empty()) GTEST_SKIP() << sway_.motivo();
    if (!prueba::existe(kWlPaste)) GTEST_SKIP() << "falta wl-paste (paquete wl-clipboard)";
    wayland_.emplace("WAYLAND_DISPLAY", sway_.wayland());
    std::string motivo;
    portapapeles_ = PortapapelesDataControl::crear(registro_, motivo);
    ASSERT_TRUE(portapapeles_) << motivo;
    portapapeles_->conectar(bucle_);
  }
  // What wl-paste writes with `args`, the loop serving the compositor's requests for the data
  // meanwhile; none when it failed.
  std::optional<std::string> pegar(std::vector<std::string> args) {
    const std::string archivo = sway_.carpeta() + "/pegado";
    ::unlink(archivo.c_str());
    std::string orden = std::string("exec ") + kWlPaste;
    for (const auto& a : args) orden += " '" + a + "'";
    orden += " > '" + archivo + "'";
    prueba::Hijo h(sway_.comoUsuario({"/bin/sh", "-c", orden}), sway_.entorno(), false, true);
    std::optional<int> fin;
    esperar([&] { return (fin = h.esperarFin(0)).has_value(); });
    if (!fin || *fin != 0) return std::nullopt;
    return posix::prueba::leerArchivo(archivo);
  }

  // Serves the loop while it waits: the compositor's requests for the data are read only there.
  bool esperar(const std::function<bool()>& f) {
    return prueba::esperarQue([&] {
      bucle_.atender();
      return f();
    });
  }

  prueba::SwayPrueba sway_;
  std::optional<VariableEntorno> wayland_;
  posix::BuclePosix bucle_;
  posix::prueba::RegistroMemoria registro_;
  std::unique_ptr<PortapapelesDataControl> portapapeles_;
};

TEST_F(PortapapelesSwayTest, WlPasteLeeLosArchivosEnCadaTipo) {
  EXPECT_EQ(portapapeles_->protocolo(), "wlr-data-control-unstable-v1");
  portapapeles_->escribirUrls({{"/tmp/un informe.pdf", false}, {"/tmp/fotos", true}});
  auto tipos = pegar({"--list-types"});
  ASSERT_TRUE(tipos) << "wl-paste no leyó los tipos";
  for (const char* t :
       {"text/uri-list", "x-special/gnome-copied-files", "text/plain;charset=utf-8"}) {
    EXPECT_NE(tipos->find(std::string(t) + "\n"), std::string::npos) << t << " en " << *tipos;
  }
  EXPECT_EQ(pegar({"-n", "-t", "text/uri-list"}),
            "file:///tmp/un%20informe.pdf\r\nfile:///tmp/fotos/\r\n");
  EXPECT_EQ(pegar({"-n", "-t", "x-special/gnome-copied-files"}),
            "copy\nfile:///tmp/un%20informe.pdf\nfile:///tmp/fotos/");
  EXPECT_EQ(pegar({"-n", "-t", "text/plain;charset=utf-8"}), "'/tmp/un informe.pdf' /tmp/fotos");
  // A second copy replaces the first.
  portapapeles_->escribirUrls({{"/tmp/otro", false}});
  EXPECT_EQ(pegar({"-n", "-t", "text/uri-list"}), "file:///tmp/otro\r\n");
  EXPECT_TRUE(registro_.lineas.empty()) << registro_.lineas.front();
}

TEST_F(PortapapelesSwayTest, OtroProgramaQueCopiaSeLlevaLaSeleccion) {
  if (!prueba::existe(kWlCopy)) GTEST_SKIP() << "falta wl-copy (paquete wl-clipboard)";
  portapapeles_->escribirUrls({{"/tmp/a", false}});
  ASSERT_TRUE(portapapeles_->conexion().idaYVuelta());
  EXPECT_TRUE(portapapeles_->tieneSeleccion());
  prueba::Hijo copia(sway_.comoUsuario({kWlCopy, "--foreground", "texto de otro"}), sway_.entorno(),
                     false, true);
  EXPECT_TRUE(esperar([&] { return !portapapeles_->tieneSeleccion(); }))
      << "la selección de otro programa no canceló la propia";
  EXPECT_EQ(pegar({"-n"}), "texto de otro");
}

// A paste into a program that stops reading: the write gives up within its bound, says so in one
// line, and the clipboard goes on answering.
TEST_F(PortapapelesSwayTest, UnLectorQueNoLeeNoTraba) {
  std::vector<UrlArchivo> muchas;
  for (int i = 0; i < 30000; ++i) {
    muchas.push_back(
        {"/tmp/una carpeta con un nombre largo/archivo número " + std::to_string(i), false});
  }
  portapapeles_->escribirUrls(muchas);
  const std::string orden = std::string(kWlPaste) + " -t text/uri-list | sleep 30";
  prueba::Hijo lento(sway_.comoUsuario({"/bin/sh", "-c", orden}), sway_.entorno(), false, true);
  ASSERT_TRUE(esperar([&] { return !registro_.lineas.empty(); })) << "no se cortó la escritura";
  EXPECT_NE(registro_.lineas.front().find("no lo leyó a tiempo"), std::string::npos)
      << registro_.lineas.front();
  auto tipos = pegar({"--list-types"});
  ASSERT_TRUE(tipos);
  EXPECT_NE(tipos->find("text/uri-list"), std::string::npos);
}

TEST(PortapapelesSinDataControl, WestonNoLoOfreceYLoDice) {
  if (!prueba::existe(prueba::kWeston)) GTEST_SKIP() << "falta Weston (paquete weston)";
  prueba::Weston weston;
  ASSERT_TRUE(weston.listo()) << "Weston no arrancó";
  VariableEntorno wayland("WAYLAND_DISPLAY", weston.rutaSocket());
  posix::prueba::RegistroMemoria registro;
  std::string motivo;
  EXPECT_FALSE(PortapapelesDataControl::crear(registro, motivo));
  EXPECT_NE(motivo.find("ext-data-control-v1"), std::string::npos) << motivo;
  EXPECT_NE(motivo.find("wlr-data-control"), std::string::npos) << motivo;
}

TEST(PortapapelesSinDataControl, SinCompositorLoDice) {
  VariableEntorno wayland("WAYLAND_DISPLAY", "/nonexistent/wayland-9");
  posix::prueba::RegistroMemoria registro;
  std::string motivo;
  EXPECT_FALSE(PortapapelesDataControl::crear(registro, motivo));
  EXPECT_NE(motivo.find("WAYLAND_DISPLAY"), std::string::npos) << motivo;
}

}  // namespace
}  // namespace tramola::linux_
