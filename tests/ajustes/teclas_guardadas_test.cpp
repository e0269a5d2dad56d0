#include "ajustes/teclas_guardadas.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace tramola {
namespace {

// Stored combinations as earlier versions wrote them: read in the program's terms, and written
// back exactly so.
TEST(TeclasGuardadas, LoQueGuardaronOtrasVersionesSeLeeYSeVuelveAGuardarIgual) {
  struct Caso {
    const char* etiqueta;
    std::int64_t tecla;
    std::int64_t mods;
    std::int32_t codigo;
    Modificadores modificadores;
  };
  for (const auto& c :
       {Caso{"⌃⌥D", 2, 786432, KEY_D, kCtrl | kAlt},
        Caso{"⇧⌘D", 2, 1179648, KEY_D, kMayus | kSuper},
        Caso{"⌃⌥⇧←", 123, 917504, KEY_LEFT, kCtrl | kAlt | kMayus},
        Caso{"⌥⌘F5", 96, 1572864, KEY_F5, kAlt | kSuper},
        Caso{"fn⌃Espacio", 49, 8650752, KEY_SPACE, kFn | kCtrl},
        Caso{"⌘Ñ", 41, 1048576, KEY_SEMICOLON, kSuper}, Caso{"⌃↩", 36, 262144, KEY_ENTER, kCtrl},
        Caso{"⌃⌤", 76, 262144, KEY_KPENTER, kCtrl}}) {
    EXPECT_EQ(leerTeclaGuardada(c.tecla), c.codigo) << c.etiqueta;
    EXPECT_EQ(leerModificadoresGuardados(c.mods), c.modificadores) << c.etiqueta;
    EXPECT_EQ(teclaParaGuardar(c.codigo), c.tecla) << c.etiqueta;
    EXPECT_EQ(modificadoresParaGuardar(c.modificadores), c.mods) << c.etiqueta;
  }
  // The window keys' mask, Control + Option by default.
  EXPECT_EQ(leerModificadoresGuardados(0xC0000), kCtrl | kAlt);
  EXPECT_EQ(modificadoresParaGuardar(kAlt | kSuper), 0x180000);
}

TEST(TeclasGuardadas, CadaTeclaYModificadorVuelvenComoSeGuardaron) {
  for (std::int64_t tecla = 0; tecla <= 0xFFFF; ++tecla) {
    ASSERT_EQ(teclaParaGuardar(leerTeclaGuardada(tecla)), tecla) << tecla;
  }
  // A key with no virtual key code (Insert, Print Screen…) has a stored form too.
  for (std::int32_t codigo = 0; codigo <= KEY_MAX; ++codigo) {
    ASSERT_EQ(leerTeclaGuardada(teclaParaGuardar(codigo)), codigo) << codigo;
  }
  for (Modificadores m = 0; m <= kModificadoresConFn; ++m) {
    EXPECT_EQ(leerModificadoresGuardados(modificadoresParaGuardar(m)), m) << m;
  }
  // Caps Lock's flag stored beside them is no modifier.
  EXPECT_EQ(leerModificadoresGuardados(0x10000 | 0x100000), kSuper);
}

}  // namespace
}  // namespace tramola
