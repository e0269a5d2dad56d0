#include "backends/linux/wayland/eleccion_escritorio.h"

#include <gtest/gtest.h>

#include "backends/linux/wayland/escritorio_falso.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::linux_ {
namespace {

using T = TipoEscritorio;

TEST(EleccionEscritorioTest, LosCandidatosSonLosQueNombraXdgCurrentDesktop) {
  struct Caso {
    const char* variable;
    std::vector<T> candidatos;
  };
  const std::vector<T> todos{T::gnome, T::kwin, T::wlroots};
  const Caso casos[] = {
      {"GNOME", {T::gnome}},
      {"ubuntu:GNOME", {T::gnome}},
      {"GNOME-Classic:GNOME", {T::gnome}},
      {"KDE", {T::kwin}},
      {"sway", {T::wlroots}},
      {"Hyprland", {T::wlroots}},
      {"sway:KDE:sway", {T::wlroots, T::kwin}},
      {"", todos},        // unset: whichever answers
      {"weston", todos},  // nothing known
      {"gnome", todos},   // names are matched as the desktops write them
  };
  for (const auto& c : casos) {
    EXPECT_EQ(candidatosEscritorio(c.variable), c.candidatos) << c.variable;
  }
}

// Each candidate's factory in turn; one that fails says why and the next one is asked.
class EleccionConFabricas : public ::testing::Test {
 protected:
  FabricaEscritorio fabrica(const char* nombre, bool contesta) {
    return [this, nombre, contesta](std::string& motivo) -> std::unique_ptr<EscritorioWayland> {
      pedidas.emplace_back(nombre);
      if (!contesta) {
        motivo = std::string(nombre) + " no contesta";
        return nullptr;
      }
      return std::make_unique<prueba::EscritorioFalso>();
    };
  }
  std::vector<std::string> pedidas;
  posix::prueba::RegistroMemoria registro;
};

TEST_F(EleccionConFabricas, ElPrimeroQueContestaYUnaLineaPorElQueNo) {
  FabricasEscritorio f{fabrica("gnome", false), fabrica("kwin", true), fabrica("wlroots", true)};
  auto e = elegirEscritorioWayland("GNOME:KDE", f, registro);
  ASSERT_TRUE(e.escritorio);
  EXPECT_EQ(e.motivo, "");
  EXPECT_EQ(pedidas, (std::vector<std::string>{"gnome", "kwin"}));
  ASSERT_EQ(registro.lineas.size(), 2u);
  EXPECT_EQ(registro.lineas[0], "Tramola: sin el adaptador de GNOME: gnome no contesta");
  EXPECT_NE(registro.lineas[1].find("a través de falso (XDG_CURRENT_DESKTOP=GNOME:KDE)"),
            std::string::npos)
      << registro.lineas[1];
}

TEST_F(EleccionConFabricas, UnEscritorioNombradoSoloPruebaElSuyo) {
  FabricasEscritorio f{fabrica("gnome", true), fabrica("kwin", true), fabrica("wlroots", false)};
  auto e = elegirEscritorioWayland("sway", f, registro);
  EXPECT_FALSE(e.escritorio);
  EXPECT_EQ(pedidas, (std::vector<std::string>{"wlroots"}));
  // The reason the window shows is the desktop's own.
  EXPECT_EQ(e.motivo, "wlroots no contesta");
}

TEST_F(EleccionConFabricas, SinAdaptadorParaElEscritorioLoDice) {
  // The desktop named has none linked; another kind's factory is not asked.
  auto e = elegirEscritorioWayland(
      "KDE", {.gnome = fabrica("gnome", true), .kwin = {}, .wlroots = {}}, registro);
  EXPECT_FALSE(e.escritorio);
  EXPECT_TRUE(pedidas.empty());
  EXPECT_EQ(e.motivo,
            "Tramola no tiene con qué manejar las ventanas de este escritorio Wayland "
            "(XDG_CURRENT_DESKTOP=KDE): sabe de GNOME, KDE Plasma y sway");
  EXPECT_EQ(registro.lineas, std::vector<std::string>{"Tramola: " + e.motivo.substr(8)});
  // Unknown or unset: every kind is tried, and the first that answers is taken.
  FabricasEscritorio f{fabrica("gnome", false), fabrica("kwin", false), fabrica("wlroots", true)};
  pedidas.clear();
  EXPECT_TRUE(elegirEscritorioWayland("", f, registro).escritorio);
  EXPECT_EQ(pedidas, (std::vector<std::string>{"gnome", "kwin", "wlroots"}));
}

}  // namespace
}  // namespace tramola::linux_
