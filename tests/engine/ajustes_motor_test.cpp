/*
 * Writes raw values into the simulated preferences, reloads the engine's settings and checks what
 * they become. Stored values can have the wrong type or be out of range, so most tables pair a
 * stored value with what the engine must use in its place. The fixture keeps one AjustesMotor for
 * the whole test, which means each reload must also replace what the case before it left.
 */
#include "engine/ajustes_motor.h"

#include <gtest/gtest.h>

#include "ajustes/esquema_ajustes.h"
#include "backends/sim/escritorio.h"

namespace tramola {
namespace {

class AjustesMotorTest : public ::testing::Test {
 protected:
  // The defaults are registered before any reload, so a key that a test does not write reads as
  // its factory value.
  AjustesMotorTest() { registrarValoresPorOmision(e.preferencias); }
  // Returns the fixture's own object, not a copy: a reference kept from one call shows the result
  // of the next.
  const AjustesMotor& recargar() {
    recargarAjustesMotor(a, e.preferencias, e.archivos);
    return a;
  }
  // Only stores the value; the settings change at the next recargar().
  void guardar(const char* clave, Valor v) { e.preferencias.escribirDesdeFuera(clave, v); }

  sim::Escritorio e;
  AjustesMotor a;
};

TEST_F(AjustesMotorTest, LosValoresPorOmisionDanLaConfiguracionDeFabrica) {
  const auto& m = recargar();
  EXPECT_TRUE(m.gestoClickMedio());
  EXPECT_TRUE(m.cancionesIzquierdaSiguiente());
  EXPECT_FALSE(m.command2Arroba());
  EXPECT_TRUE(m.copiarUltimaDescarga());
  EXPECT_FALSE(m.carpetaDescarga);
  EXPECT_EQ(m.mascaraVentanas(), kCtrl | kAlt);
  EXPECT_FLOAT_EQ(m.zonaBrillo(), 0.2f);
  EXPECT_TRUE(m.atajosValidos.empty());
  for (const auto& s : m.appsTeclasF) EXPECT_FALSE(s);
}

TEST_F(AjustesMotorTest, ZonaBrillo) {
  // The range runs from 0.05 to 0.5 with both ends included. A value outside it falls back to 0.2
  // and is not moved to the nearest end: 0.55 gives 0.2, not 0.5. Text that holds a number is read
  // as one.
  const std::pair<Valor, float> casos[] = {
      {0.04, 0.2f}, {0.05, 0.05f}, {0.5, 0.5f},     {0.55, 0.2f},
      {0.3, 0.3f},  {-1.0, 0.2f},  {"0.25", 0.25f}, {Arreglo{}, 0.2f},
  };
  for (const auto& [guardado, esperado] : casos) {
    guardar("zonaBrillo", guardado);
    EXPECT_EQ(recargar().zonaBrillo(), esperado) << lectura::doble(guardado);
  }
}

TEST_F(AjustesMotorTest, MascaraVentanas) {
  // Stored as event flags, read as modifiers.
  const std::pair<std::int64_t, Modificadores> casos[] = {
      {0, kCtrl | kAlt},
      {0x800000, kCtrl | kAlt},           // fn alone is not one of the four
      {0x20000, kMayus},                  // Shift alone is kept
      {0x1C0000, kSuper | kAlt | kCtrl},  // Command + Option + Control
      {0x1C0000 | 0x800000 | 0x10000 | 0xFF, kSuper | kAlt | kCtrl},
      {-1, kModificadoresBase},
  };
  // 0x1C0000 is 0x100000 + 0x80000 + 0x40000, that is Command, Option and Control. Other bits are
  // dropped, and if none of the four modifiers is left the default Control + Option returns. With
  // -1 every bit is set, so all four are kept.
  for (const auto& [guardado, esperado] : casos) {
    guardar("atajosVentanasTeclas", guardado);
    EXPECT_EQ(recargar().mascaraVentanas(), esperado) << std::hex << guardado;
  }
}

Valor atajo(Valor tecla, Valor mods, Valor ruta = "/Users/usuario/notas.txt") {
  // The key `extra` means nothing to the filter; it shows that an accepted entry is kept whole.
  return Diccionario{{"ruta", ruta}, {"tecla", tecla}, {"mods", mods}, {"extra", "se conserva"}};
}

TEST_F(AjustesMotorTest, FiltroDeAtajosDeArchivos) {
  const std::pair<Valor, bool> casos[] = {
      {atajo(0, 0x100000), true},       // Command on a letter
      {atajo(0, 0x20000), false},       // Shift alone never
      {atajo(0, 0x800000), true},       // fn alone on a letter counts
      {atajo(96, 0x800000), false},     // … but not on F5, which always has it
      {atajo(96, 0x840000), true},      // F5 with Control
      {atajo("0", 0x100000), false},    // key code as text
      {atajo(0, "1048576"), false},     // modifiers as text
      {atajo(0, 0x100000, 42), false},  // path not a string
      {atajo(0, 1048576.0), true},      // a real is a number
      {atajo(0, (std::int64_t{1} << 32) | 0x80000), true},  // low 32 bits used
      {atajo(0, std::int64_t{1} << 32), false},
      {atajo(true, 0x100000), false},  // a boolean is not a number
      {Valor("no es un diccionario"), false},
      {Valor(Diccionario{{"ruta", "/x"}, {"tecla", 0}}), false},  // no modifiers
  };
  Arreglo guardado, esperado;
  // The expected list is built from the same elements in the same order, so a dropped key or a
  // changed order fails too.
  for (const auto& [elemento, pasa] : casos) {
    guardado.push_back(elemento);
    if (pasa) esperado.push_back(elemento);
  }
  guardar("atajosArchivos", guardado);
  EXPECT_EQ(recargar().atajosValidos, esperado);  // order and every key kept

  // A dictionary where a list belongs counts as no shortcuts, and must also clear the ones loaded
  // above.
  guardar("atajosArchivos", Diccionario{});
  EXPECT_TRUE(recargar().atajosValidos.empty());
}

TEST_F(AjustesMotorTest, LaCombinacionDeUnAtajoEnLosTerminosDelPrograma) {
  struct Caso {
    const char* nombre;
    Valor elemento;
    CombinacionAtajo combinacion;
  };
  const Caso casos[] = {
      {"⌘A", atajo(0, 0x100000), {KEY_A, kSuper}},
      {"⌃F5, con el fn que el sistema le agrega", atajo(96, 0x840000), {KEY_F5, kCtrl | kFn}},
      {"⌃⌥⇧←", atajo(123, 0xE0000), {KEY_LEFT, kCtrl | kAlt | kMayus}},
      {"los 32 bits bajos", atajo(0, (std::int64_t{1} << 32) | 0x80000), {KEY_A, kAlt}},
  };
  // 0xE0000 is 0x80000 + 0x40000 + 0x20000: Option, Control and Shift. F5 gains fn although
  // 0x840000 or plain Control is stored, while the letter and the arrow do not.
  for (const auto& c : casos) EXPECT_EQ(combinacionDeAtajo(c.elemento), c.combinacion) << c.nombre;
}

TEST_F(AjustesMotorTest, TeclasF) {
  // Only row 5 survives: 13 is past the last row, "05" is not how row 5 is written, an empty
  // bundle means no application, and 42 is not text.
  guardar("teclasF", Diccionario{{"5", "com.apple.Safari"},
                                 {"13", "com.apple.Mail"},
                                 {"05", "com.apple.Notes"},
                                 {"7", ""},
                                 {"1", 42}});
  const auto& m = recargar();
  for (int n = 1; n <= 12; ++n) {
    if (n == 5) {
      // Rows count from 1 and the array from 0, so row 5 is at index 4.
      EXPECT_EQ(m.appsTeclasF[n - 1], "com.apple.Safari");
    } else {
      EXPECT_FALSE(m.appsTeclasF[n - 1]) << n;
    }
  }
  guardar("teclasF", "no es un diccionario");
  EXPECT_FALSE(recargar().appsTeclasF[4]);
}

TEST_F(AjustesMotorTest, CarpetaDescarga) {
  const std::pair<Valor, std::optional<std::string>> casos[] = {
      {"", std::nullopt},      {"~/Descargas", "/Users/usuario/Descargas"},
      {"~", "/Users/usuario"}, {"/Volumes/Disco/Bajadas", "/Volumes/Disco/Bajadas"},
      {"~otro/x", "~otro/x"},
  };
  for (const auto& [guardado, esperado] : casos) {
    // Only a `~` alone or before a slash becomes the home folder; `~otro/x` is left as it is.
    guardar("carpetaUltimaDescarga", guardado);
    EXPECT_EQ(recargar().carpetaDescarga, esperado);
  }
}

}  // namespace
}  // namespace tramola
