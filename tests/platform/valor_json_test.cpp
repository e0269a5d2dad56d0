/*
 * Checks the conversion between Valor and nlohmann trees in both directions, and the reading of a
 * literal typed as text. A literal that is one whole JSON document becomes that value, and other
 * text is kept as it stands. Nesting beyond the limit is an error in both readers and gives no
 * value.
 */
#include "json/valor_json.h"

#include <gtest/gtest.h>

namespace tramola {
namespace {

TEST(ValorJson, IdaYVueltaConservaElTipo) {
  Valor v = Diccionario{{"b", true},
                        {"i", 786432},
                        {"d", 1.0},
                        {"s", "~/Descargas"},
                        {"a", Arreglo{Diccionario{{"ruta", "/x"}, {"tecla", 2}}}},
                        {"o", Diccionario{}}};
  auto j = valorAJson(v);
  EXPECT_EQ(j["d"].dump(), "1.0");  // a real stays a real
  // Going through text and not only through the tree shows that the types survive being written:
  // 1.0 must not return as the integer 1.
  auto r = valorDesdeJson(nlohmann::json::parse(j.dump()));
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.valor, v);
}

TEST(ValorJson, NullEsAusenciaYElAnidamientoExcesivoSeRechaza) {
  // A null inside an array is dropped too, so [1, null, 2] becomes [1, 2] and the later elements
  // move up.
  auto r = valorDesdeJson(nlohmann::json::parse(R"({"a": null, "b": [1, null, 2]})"));
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.valor, Valor(Diccionario{{"b", Arreglo{1, 2}}}));

  // The first level counts as 0, so this many arrays go exactly one past the limit.
  std::string hondo(kProfundidadMaximaJson + 2, '[');
  hondo += std::string(kProfundidadMaximaJson + 2, ']');
  auto p = valorDesdeJson(nlohmann::json::parse(hondo));
  EXPECT_FALSE(p.error.empty());
  EXPECT_FALSE(p.valor);
}

TEST(ValorJson, TextoLiteral) {
  struct Caso {
    std::string texto;
    Valor valor;
  };
  // A null means absence and would leave no value, so the word is kept as text.
  const Caso casos[] = {
      {"true", true},
      {"0.3", 0.3},
      {"[]", Arreglo{}},
      {R"({"5":"org.example.App"})", Diccionario{{"5", "org.example.App"}}},
      {"org.example.App", "org.example.App"},
      {"~/Descargas", "~/Descargas"},
      {"null", "null"},
      {"1 2", "1 2"},  // not one whole document
  };
  for (const auto& c : casos) {
    auto r = valorDesdeTextoLiteral(c.texto);
    EXPECT_EQ(r.valor, c.valor) << c.texto;
    EXPECT_EQ(r.error, "") << c.texto;
  }
}

TEST(ValorJson, UnLiteralDemasiadoHondoEsUnErrorYNoUnTexto) {
  auto anidado = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // Three arrays reach level 2, the last one allowed.
  auto dentro = valorDesdeTextoLiteral(anidado(3), 2);
  EXPECT_TRUE(dentro.valor && dentro.valor->es<Arreglo>());
  for (int n : {4, 5, 66, 1000}) {
    auto r = valorDesdeTextoLiteral(anidado(n), 2);
    EXPECT_FALSE(r.valor) << n;
    EXPECT_EQ(r.error, "anidamiento de más de 2 niveles") << n;
  }
  // Not JSON at all: a text, however many brackets it opens.
  EXPECT_EQ(valorDesdeTextoLiteral("[[[[[x", 2).valor, Valor("[[[[[x"));
}

}  // namespace
}  // namespace tramola
