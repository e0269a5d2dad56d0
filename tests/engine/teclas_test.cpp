#include "engine/teclas.h"

#include <gtest/gtest.h>

namespace tramola {
namespace {

TEST(Teclas, SoloLasTreintaTeclasDeFuncionYNavegacion) {
  int funcion = 0;
  for (std::int64_t c = -5; c < 300; ++c) funcion += esTeclaFuncion(c);
  EXPECT_EQ(funcion, 30);
  EXPECT_TRUE(esTeclaFuncion(64));   // F17, the lowest
  EXPECT_TRUE(esTeclaFuncion(126));  // ↑, the highest
  EXPECT_TRUE(esTeclaFuncion(96));   // F5
  EXPECT_FALSE(esTeclaFuncion(63));
  EXPECT_FALSE(esTeclaFuncion(127));
  EXPECT_FALSE(esTeclaFuncion(0));
  EXPECT_FALSE(esTeclaFuncion(102));  // a gap inside the range
}

TEST(Teclas, ModificadoresSignificativos) {
  EXPECT_EQ(modificadoresSignificativos(0), 0x9E0000u);
  EXPECT_EQ(modificadoresSignificativos(122), 0x1E0000u);
  EXPECT_EQ(modificadoresSignificativos(123), 0x1E0000u);
  EXPECT_EQ(modificadoresSignificativos(200), 0x9E0000u);
  EXPECT_EQ(modificadoresSignificativos(-1), 0x9E0000u);
}

TEST(Teclas, ElFnQueElSistemaAgregaNoDistingueCombinacionesDeTeclasDeFuncion) {
  // F5 pressed with Control arrives as 0x840000; stored as Control alone.
  EXPECT_TRUE(mismaCombinacion(tecla::kF5, 0x840000, kControl));
  EXPECT_FALSE(mismaCombinacion(0, 0x840000, kControl));
  // Caps Lock and other bits never count.
  EXPECT_TRUE(mismaCombinacion(0, kComando | 0x10000 | 0x100, kComando));
}

}  // namespace
}  // namespace tramola
