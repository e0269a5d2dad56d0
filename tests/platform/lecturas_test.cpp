/*
 * Checks how a stored value, or its absence, is read as each type that a caller may ask for. The
 * readers are lenient: a value that does not fit gives false, zero or nothing, and numbers out of
 * range are clamped. The strict decimal reader at the end is the exception and refuses whatever is
 * not entirely an integer.
 */
#include "platform/lecturas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tramola {
namespace {

using std::nullopt;
using O = std::optional<Valor>;

// One stored value with what each of the four simple readers must return for it.
struct CasoLectura {
  O guardado;
  bool booleano;
  std::int64_t entero;
  double doble;
  std::optional<std::string> texto;
};

TEST(Lecturas, CadaTipoDeValorSeLeeConLasReglasDelAlmacen) {
  // Each reader judges by itself: the real 0.2 is true though its integer is 0, while the text
  // "0.3" is false though its double is 0.3. Reals lose their fraction towards zero, so -2.9 gives
  // -2. Text is read as far as it is a number: "  +0012abc" gives 12.
  const CasoLectura casos[] = {
      {nullopt, false, 0, 0.0, nullopt},
      {O(true), true, 1, 1.0, "1"},
      {O(false), false, 0, 0.0, "0"},
      {O(0), false, 0, 0.0, "0"},
      {O(-7), true, -7, -7.0, "-7"},
      {O(0.2), true, 0, 0.2, "0.2"},
      {O(-2.9), true, -2, -2.9, "-2.9"},
      {O("YES"), true, 0, 0.0, "YES"},
      {O("true"), true, 0, 0.0, "true"},
      {O("  +0012abc"), true, 12, 12.0, "  +0012abc"},
      {O("no"), false, 0, 0.0, "no"},
      {O("0.3"), false, 0, 0.3, "0.3"},
      {O(""), false, 0, 0.0, ""},
      {O(Arreglo{1, 2}), false, 0, 0.0, nullopt},
      {O(Diccionario{{"a", 1}}), false, 0, 0.0, nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto.value_or("(sin texto)"));
    EXPECT_EQ(lectura::booleano(c.guardado), c.booleano);
    EXPECT_EQ(lectura::entero(c.guardado), c.entero);
    EXPECT_DOUBLE_EQ(lectura::doble(c.guardado), c.doble);
    EXPECT_EQ(lectura::texto(c.guardado), c.texto);
  }
}

TEST(Lecturas, LosNumerosFueraDeRangoSeSaturanEnLugarDeDesbordar) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(lectura::entero(O(1e30)), kMax);
  EXPECT_EQ(lectura::entero(O(-1e30)), kMin);
  // NaN has no nearest end of the range to go to, so it reads as 0.
  EXPECT_EQ(lectura::entero(O(std::numeric_limits<double>::quiet_NaN())), 0);
  EXPECT_EQ(lectura::entero(O("99999999999999999999999")), kMax);
  EXPECT_EQ(lectura::entero(O("-99999999999999999999999")), kMin);
  EXPECT_EQ(lectura::doble(O("1e400")), HUGE_VAL);
  EXPECT_EQ(lectura::doble(O("-1e400")), -HUGE_VAL);
  EXPECT_EQ(lectura::doble(O("1e-400")), 0.0);
}

TEST(Lecturas, ArreglosYDiccionariosSoloDeSuPropioTipo) {
  EXPECT_EQ(lectura::arreglo(O(Arreglo{1})), Arreglo{1});
  EXPECT_EQ(lectura::arreglo(O(Diccionario{})), nullopt);
  // Text that looks like a list is not parsed into one.
  EXPECT_EQ(lectura::arreglo(O("[1]")), nullopt);
  EXPECT_EQ(lectura::diccionario(O(Diccionario{{"5", "x"}})), (Diccionario{{"5", "x"}}));
  EXPECT_EQ(lectura::diccionario(O(Arreglo{})), nullopt);
  EXPECT_EQ(lectura::diccionario(nullopt), nullopt);
}

TEST(Lecturas, EnteroDecimalEstricto) {
  EXPECT_EQ(lectura::enteroDecimalEstricto("5"), 5);
  EXPECT_EQ(lectura::enteroDecimalEstricto("+5"), 5);
  EXPECT_EQ(lectura::enteroDecimalEstricto("-12"), -12);
  EXPECT_EQ(lectura::enteroDecimalEstricto("05"), 5);
  // The last one overflows int64 and is refused here, where lectura::entero would clamp it.
  for (const char* malo : {"", "+", "-", " 5", "5 ", "5a", "0x5", "1.0", "99999999999999999999"}) {
    EXPECT_EQ(lectura::enteroDecimalEstricto(malo), nullopt) << malo;
  }
}

}  // namespace
}  // namespace tramola
