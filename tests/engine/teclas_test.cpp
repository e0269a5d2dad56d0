/*
 * Pins down which key codes count as function or navigation keys, and checks that Fn stops
 * mattering for such keys when modifiers are masked and combinations are compared.
 */
#include "engine/teclas.h"

#include <gtest/gtest.h>

namespace tramola {
namespace {

TEST(Teclas, SoloLasTreintaTeclasDeFuncionYNavegacion) {
  int funcion = 0;
  // Counting over the whole range catches an extra key that the samples below would miss; starting
  // at -5 runs negative codes through too.
  for (std::int32_t t = -5; t <= KEY_MAX; ++t) funcion += esTeclaFuncion(t);
  EXPECT_EQ(funcion, 30);
  for (std::int32_t t : {KEY_F1, KEY_F5, KEY_F12, KEY_F13, KEY_F17, KEY_F20, KEY_HELP, KEY_HOME,
                         KEY_END, KEY_PAGEUP, KEY_PAGEDOWN, KEY_DELETE, KEY_LEFT, KEY_UP}) {
    EXPECT_TRUE(esTeclaFuncion(t)) << t;
  }
  for (std::int32_t t : {KEY_FN, KEY_F21, KEY_INSERT, KEY_A, KEY_ESC, KEY_BACKSPACE, 0, -1}) {
    EXPECT_FALSE(esTeclaFuncion(t)) << t;
  }
}

TEST(Teclas, ModificadoresSignificativos) {
  EXPECT_EQ(modificadoresSignificativos(KEY_A), kModificadoresConFn);
  EXPECT_EQ(modificadoresSignificativos(KEY_F1), kModificadoresBase);
  EXPECT_EQ(modificadoresSignificativos(KEY_LEFT), kModificadoresBase);
  EXPECT_EQ(modificadoresSignificativos(KEY_INSERT), kModificadoresConFn);
  EXPECT_EQ(modificadoresSignificativos(-1), kModificadoresConFn);
}

TEST(Teclas, ElFnQueElSistemaAgregaNoDistingueCombinacionesDeTeclasDeFuncion) {
  // F5 pressed with Control arrives with Fn on a Mac; stored as Control alone.
  EXPECT_TRUE(mismaCombinacion(KEY_F5, kCtrl | kFn, kCtrl));
  // For a letter Fn is part of the combination, so Ctrl+Fn+A and Ctrl+A differ.
  EXPECT_FALSE(mismaCombinacion(KEY_A, kCtrl | kFn, kCtrl));
}

}  // namespace
}  // namespace tramola
