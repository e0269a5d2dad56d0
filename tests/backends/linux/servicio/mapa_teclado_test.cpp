#include "backends/linux/servicio/mapa_teclado.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <stdlib.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace tramola::linux_ {
namespace {

struct Caso {
  const char* distribucion;
  const char* variante;
  char32_t caracter;
  std::optional<TeclaEscrita> esperada;
};

// The key and level each real layout (xkb-data's) gives a character: "@" moves from Shift+2
// (us) to AltGr+2 (latam, es), AltGr+Q (de) and AltGr+0 (fr); letters move on de and fr; a
// character the layout lacks has no key.
TEST(MapaTeclado, CaracterAteclaEnDistribucionesReales) {
  const Caso casos[] = {
      {"us", "", U'@', TeclaEscrita{KEY_2, kMayus}},
      {"us", "", U'a', TeclaEscrita{KEY_A, 0}},
      {"us", "", U'A', TeclaEscrita{KEY_A, kMayus}},
      {"us", "", U'€', TeclaEscrita{KEY_EURO, 0}},  // only its own key has it
      {"us", "", U'ñ', std::nullopt},
      {"latam", "", U'@', TeclaEscrita{KEY_2, kAltGr}},  // AltGr+Q too: the lower key
      {"latam", "", U'ñ', TeclaEscrita{KEY_SEMICOLON, 0}},
      {"latam", "", U'Ñ', TeclaEscrita{KEY_SEMICOLON, kMayus}},
      {"de", "", U'@', TeclaEscrita{KEY_Q, kAltGr}},
      {"de", "", U'z', TeclaEscrita{KEY_Y, 0}},
      {"de", "", U'ß', TeclaEscrita{KEY_MINUS, 0}},
      {"de", "", U'€', TeclaEscrita{KEY_E, kAltGr}},
      {"es", "", U'@', TeclaEscrita{KEY_2, kAltGr}},
      {"es", "", U'ñ', TeclaEscrita{KEY_SEMICOLON, 0}},
      {"fr", "", U'@', TeclaEscrita{KEY_0, kAltGr}},
      {"fr", "", U'a', TeclaEscrita{KEY_Q, 0}},
      {"fr", "", U'1', TeclaEscrita{KEY_1, kMayus}},
      {"us", "intl", U'@', TeclaEscrita{KEY_2, kMayus}},
  };
  for (const auto& c : casos) {
    std::string error;
    auto mapa = MapaTeclado::desdeNombres({c.distribucion, c.variante, "", ""}, error);
    if (!mapa) GTEST_SKIP() << "sin xkb-data: " << error;
    EXPECT_EQ(mapa->buscar(c.caracter), c.esperada)
        << c.distribucion << " " << static_cast<std::uint32_t>(c.caracter);
  }
}

// A keymap with two layouts: the group asked for is searched, an absent group falls back to
// the first.
TEST(MapaTeclado, ElGrupoElige) {
  std::string error;
  auto mapa = MapaTeclado::desdeNombres({"us,de", "", "", ""}, error);
  if (!mapa) GTEST_SKIP() << "sin xkb-data: " << error;
  EXPECT_EQ(mapa->buscar(U'@', 0), (TeclaEscrita{KEY_2, kMayus}));
  EXPECT_EQ(mapa->buscar(U'@', 1), (TeclaEscrita{KEY_Q, kAltGr}));
  EXPECT_EQ(mapa->buscar(U'@', 7), (TeclaEscrita{KEY_2, kMayus}));
}

// The compositor's form: a whole keymap as text, with the terminating zero it is sent with.
TEST(MapaTeclado, DesdeElTextoDelCompositor) {
  xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  const xkb_rule_names nombres{nullptr, nullptr, "latam", nullptr, nullptr};
  xkb_keymap* km = xkb_keymap_new_from_names(ctx, &nombres, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!km) {
    xkb_context_unref(ctx);
    GTEST_SKIP() << "sin xkb-data";
  }
  char* texto = xkb_keymap_get_as_string(km, XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string conCero(texto, std::strlen(texto) + 1);
  std::free(texto);
  xkb_keymap_unref(km);
  xkb_context_unref(ctx);
  std::string error;
  auto mapa = MapaTeclado::desdeTexto(conCero, error);
  ASSERT_TRUE(mapa) << error;
  EXPECT_EQ(mapa->buscar(U'@'), (TeclaEscrita{KEY_2, kAltGr}));
  EXPECT_FALSE(MapaTeclado::desdeTexto("xkb_keymap { nada", error));
  EXPECT_FALSE(error.empty());
}

// The environment first, then the console's file; none when neither names a layout.
TEST(MapaTeclado, NombresDelSistema) {
  const auto ruta = std::filesystem::temp_directory_path() / "tramola_keyboard_prueba";
  {
    std::ofstream f(ruta);
    f << "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"latam\"\n"
         "XKBVARIANT=\"\"\nXKBOPTIONS='caps:none'\n\nBACKSPACE=\"guess\"\n";
  }
  ::unsetenv("XKB_DEFAULT_LAYOUT");
  EXPECT_EQ(nombresDelSistema(ruta.c_str()), (NombresTeclado{"latam", "", "pc105", "caps:none"}));
  EXPECT_EQ(nombresDelSistema("/no/existe"), std::nullopt);
  ::setenv("XKB_DEFAULT_LAYOUT", "de", 1);
  ::setenv("XKB_DEFAULT_VARIANT", "nodeadkeys", 1);
  EXPECT_EQ(nombresDelSistema(ruta.c_str()), (NombresTeclado{"de", "nodeadkeys", "", ""}));
  ::unsetenv("XKB_DEFAULT_LAYOUT");
  ::unsetenv("XKB_DEFAULT_VARIANT");
  std::filesystem::remove(ruta);
}

}  // namespace
}  // namespace tramola::linux_
