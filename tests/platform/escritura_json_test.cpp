/*
 * Checks the writing of a Valor as JSON text, indented or compact, and the helpers that examine a
 * value before or after that. The nlohmann dump of the same value is the reference for both forms,
 * and reading the text back must give the starting value. One varied value, kVariado, is shared by
 * the tests of writing, of the size limit and of UTF-8, so a change to it touches all of them.
 */
#include "json/escritura_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/documento_json.h"
#include "json/valor_json.h"

namespace tramola {
namespace {

using namespace std::string_literals;

// Must stay free of infinities, NaN and broken UTF-8, since later tests expect no nulls and valid
// text from it. It holds both ends of int64, the smallest positive double, control characters and
// a key that needs escaping.
const Valor kVariado = Diccionario{
    {"verdadero", true},
    {"maximo", std::numeric_limits<std::int64_t>::max()},
    {"minimo", std::numeric_limits<std::int64_t>::min()},
    {"reales", Arreglo{1.0, 0.1, -2.5, 1e300, 1e-7, 123456789012345.0, 5e-324}},
    {"texto", "ñandú ⌘ 😀 \"comillas\" \\ / \b\f\n\r\t \x01\x1f\x7f"s},
    {"vacios", Diccionario{{"a", Arreglo{}}, {"d", Diccionario{}}, {"s", ""}}},
    {"anidado", Arreglo{Arreglo{Diccionario{{"x", Arreglo{1, "dos"}}}}}},
    {"clave \"rara\"\n", 0},
};

TEST(EscrituraJson, EscribeLoMismoQueNlohmannEnAmbasFormasYSeReleeIgual) {
  const Valor valores[] = {kVariado, Arreglo{}, Diccionario{}, "solo", 7, 0.5};
  for (const auto& v : valores) {
    auto j = valorAJson(v);
    auto sangrada = textoJson(v, FormaJson::sangrada);
    auto compacta = textoJson(v, FormaJson::compacta);
    ASSERT_TRUE(sangrada.texto && compacta.texto);
    EXPECT_EQ(*sangrada.texto, j.dump(2));
    EXPECT_EQ(*compacta.texto, j.dump());
    EXPECT_EQ(valorDesdeDocumento(*sangrada.texto).valor, v) << *sangrada.texto;
    EXPECT_EQ(valorDesdeDocumento(*compacta.texto).valor, v) << *compacta.texto;
  }
  // Keys come out in order, not as given: "b" is listed first here and written second.
  EXPECT_EQ(*textoJson(Diccionario{{"b", 1}, {"a", Arreglo{true}}}, FormaJson::sangrada).texto,
            "{\n  \"a\": [\n    true\n  ],\n  \"b\": 1\n}");
}

TEST(EscrituraJson, ElLimiteCuentaBytesDelTextoEscrito) {
  for (auto forma : {FormaJson::sangrada, FormaJson::compacta}) {
    auto entero = *textoJson(kVariado, forma).texto;
    // The limit is inclusive: a text of exactly that size passes, and one byte less gives no text
    // at all instead of a cut one.
    EXPECT_EQ(textoJson(kVariado, forma, entero.size()).texto, entero);
    EXPECT_FALSE(textoJson(kVariado, forma, entero.size() - 1).texto);
    EXPECT_FALSE(textoJson(kVariado, forma, 0).texto);
  }
}

TEST(EscrituraJson, UnRealNoFinitoSeEscribeNullYLoAvisa) {
  const double inf = std::numeric_limits<double>::infinity();
  // JSON has no form for infinity or NaN, so the text alone cannot tell them from a null; conNulos
  // is how the caller learns of the loss.
  auto t = textoJson(Diccionario{{"a", inf}, {"b", Arreglo{1, std::nan("")}}}, FormaJson::compacta);
  EXPECT_EQ(t.texto, R"({"a":null,"b":[1,null]})");
  EXPECT_TRUE(t.conNulos);
  EXPECT_FALSE(textoJson(kVariado, FormaJson::compacta).conNulos);
}

TEST(EscrituraJson, Utf8Valido) {
  const std::pair<std::string, bool> casos[] = {
      {"", true},
      {"ascii ~\x7f", true},
      {"ñ € 😀", true},
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\xEF\xBF\xBD", true},           // U+FFFD itself
      {"k\xFF", false},                 // never a UTF-8 byte
      {"\x80", false},                  // continuation without a lead
      {"\xC3", false},                  // cut short
      {"\xE2\x82", false},              // cut short
      {"\xC3\x28", false},              // lead without its continuation
      {"\xC0\x80", false},              // overlong NUL
      {"\xE0\x80\x80", false},          // overlong
      {"\xF0\x80\x80\x80", false},      // overlong
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},  // five-byte form
  };
  for (const auto& [texto, valido] : casos) {
    EXPECT_EQ(esUtf8Valido(texto), valido) << utf8Visible(texto);
  }
  // The pair C3 B1 is a whole ñ and is kept, while the FF and the last C3, which has no
  // continuation, are shown as escapes.
  EXPECT_EQ(utf8Visible("k\xFF\xC3\xB1\xC3"), "k\\xFFñ\\xC3");

  EXPECT_TRUE(textosUtf8Validos(kVariado));
  EXPECT_FALSE(textosUtf8Validos(Arreglo{"bien", Arreglo{"mal\xFF"}}));
  // Keys are checked as well as values, at inner levels too.
  EXPECT_FALSE(textosUtf8Validos(Diccionario{{"bien", Diccionario{{"mal\xFF", 1}}}}));
}

TEST(EscrituraJson, AnidaMasDeCuentaLosNivelesBajoElValor) {
  Valor hondo = Arreglo{};                             // 1 level
  for (int i = 0; i < 9; ++i) hondo = Arreglo{hondo};  // 10 levels, nothing inside the last
  EXPECT_FALSE(anidaMasDe(hondo, 9));
  EXPECT_TRUE(anidaMasDe(hondo, 8));
  // Below the outer dictionary come the array, the inner dictionary and the 1, three levels: more
  // than 2 but not more than 3. A value with nothing inside has none.
  EXPECT_TRUE(anidaMasDe(Diccionario{{"a", Arreglo{Diccionario{{"b", 1}}}}}, 2));
  EXPECT_FALSE(anidaMasDe(Diccionario{{"a", Arreglo{Diccionario{{"b", 1}}}}}, 3));
  EXPECT_FALSE(anidaMasDe(7, 0));
}

}  // namespace
}  // namespace tramola
