// The data-control clipboard on a real compositor, read back by wl-paste as any program pastes:
// the types offered and each one's content, the selection lost to another client's copy, a
// reader that never reads. sway offers wlroots' form, and so does KWin 5.27, read there by a
// reader of the test's own (lector_data_control.h); Weston offers none and says so.
#include "backends/linux/wayland/comun/portapapeles_data_control.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/linux/wayland/lector_data_control.h"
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

// KWin offers the same protocol (Plasma 5.27 in Debian 12: the wlr form; 6.5 and later: the ext
// form only). Debian's binary carries a file capability that a container may refuse: a copy of
// it without one runs. It runs as the user nobody, for the session bus it needs.
class PortapapelesKWinTest : public ::testing::Test {
 protected:
  static constexpr const char* kKWin = "/usr/bin/kwin_wayland";
  static constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";

  void SetUp() override {
    for (const char* p : {kKWin, kDbusDaemon}) {
      if (!prueba::existe(p)) GTEST_SKIP() << "falta " << p;
    }
    if (::geteuid() == 0) {
      const passwd* nadie = ::getpwnam("nobody");
      if (!nadie || !prueba::existe(prueba::kSetpriv)) GTEST_SKIP() << "KWin no corre como root";
      como_ = {prueba::kSetpriv, "--reuid=" + std::to_string(nadie->pw_uid),
               "--regid=" + std::to_string(nadie->pw_gid), "--clear-groups", "--"};
      uid_ = nadie->pw_uid;
      gid_ = nadie->pw_gid;
    }
    ASSERT_EQ(::chmod(carpeta_.ruta().c_str(), 0755), 0);
    run_ = carpeta_.ruta() + "/run";
    ASSERT_EQ(::mkdir(run_.c_str(), 0700), 0);
    if (uid_ && ::chown(run_.c_str(), *uid_, *gid_) != 0) FAIL() << "chown " << run_;
    // A copy has no file capability.
    const std::string kwin = carpeta_.ruta() + "/kwin_wayland";
    std::filesystem::copy_file(kKWin, kwin);
    entorno_ = {"XDG_RUNTIME_DIR=" + run_, "HOME=" + run_,     "DISPLAY=",
                "WAYLAND_DISPLAY=",        "QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=" + run_};
    // Its session bus, and KWin itself, each a child of the test's, ended by pid.
    bus_.emplace(conUsuario({kDbusDaemon, "--session", "--nofork", "--nopidfile",
                             "--address=unix:path=" + run_ + "/bus"}),
                 entorno_, false, true);
    if (!prueba::esperarQue([&] { return ::access((run_ + "/bus").c_str(), F_OK) == 0; })) {
      GTEST_SKIP() << "no arrancó el bus de sesión de KWin";
    }
    entorno_.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + run_ + "/bus");
    kwin_.emplace(conUsuario({kwin, "--virtual", "--socket", "wayland-kwin", "--no-lockscreen",
                              "--width", "1280", "--height", "800"}),
                  entorno_, false, true);
    socket_ = run_ + "/wayland-kwin";
    if (!prueba::esperarQue([&] { return ::access(socket_.c_str(), F_OK) == 0; })) {
      GTEST_SKIP() << "kwin_wayland --virtual no arrancó";
    }
    wayland_.emplace("WAYLAND_DISPLAY", socket_);
    std::string motivo;
    // KWin answers its first clients only once it has set itself up.
    prueba::esperarQue([&] {
      portapapeles_ = PortapapelesDataControl::crear(registro_, motivo);
      return portapapeles_ != nullptr;
    });
    if (!portapapeles_) GTEST_SKIP() << "KWin: " << motivo;
    portapapeles_->conectar(bucle_);
  }
  std::vector<std::string> conUsuario(std::vector<std::string> argv) const {
    std::vector<std::string> r = como_;
    r.insert(r.end(), argv.begin(), argv.end());
    return r;
  }
  posix::prueba::CarpetaTemporal carpeta_;
  std::string run_, socket_;
  std::vector<std::string> como_, entorno_;
  std::optional<uid_t> uid_;
  std::optional<gid_t> gid_;
  std::optional<prueba::Hijo> bus_, kwin_;
  std::optional<VariableEntorno> wayland_;
  posix::BuclePosix bucle_;
  posix::prueba::RegistroMemoria registro_;
  std::unique_ptr<PortapapelesDataControl> portapapeles_;
};

TEST_F(PortapapelesKWinTest, OtroProgramaLeeLosArchivos) {
  portapapeles_->escribirUrls({{"/tmp/un informe.pdf", false}});
  // Taken, not refused: a protocol error would end the connection.
  ASSERT_TRUE(portapapeles_->conexion().idaYVuelta());
  EXPECT_TRUE(portapapeles_->tieneSeleccion());
  // wl-paste wants a named seat, and KWin 5.27's virtual one has an empty name: read as it
  // would, through data control.
  auto leido = prueba::LectorDataControl::leer(
      {"text/uri-list", "x-special/gnome-copied-files", "text/plain;charset=utf-8"},
      [&] { bucle_.atender(); });
  ASSERT_TRUE(leido) << "no se leyó la selección de KWin";
  for (const char* t :
       {"text/uri-list", "x-special/gnome-copied-files", "text/plain;charset=utf-8"}) {
    EXPECT_NE(std::find(leido->tipos.begin(), leido->tipos.end(), t), leido->tipos.end()) << t;
  }
  EXPECT_EQ(leido->contenidos["text/uri-list"], "file:///tmp/un%20informe.pdf\r\n");
  EXPECT_EQ(leido->contenidos["x-special/gnome-copied-files"],
            "copy\nfile:///tmp/un%20informe.pdf");
  EXPECT_EQ(leido->contenidos["text/plain;charset=utf-8"], "'/tmp/un informe.pdf'");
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
