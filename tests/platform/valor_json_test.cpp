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
  auto r = valorDesdeJson(nlohmann::json::parse(j.dump()));
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.valor, v);
}

TEST(ValorJson, NullEsAusenciaYElAnidamientoExcesivoSeRechaza) {
  auto r = valorDesdeJson(nlohmann::json::parse(R"({"a": null, "b": [1, null, 2]})"));
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.valor, Valor(Diccionario{{"b", Arreglo{1, 2}}}));

  std::string hondo(kProfundidadMaximaJson + 2, '[');
  hondo += std::string(kProfundidadMaximaJson + 2, ']');
  auto p = valorDesdeJson(nlohmann::json::parse(hondo));
  EXPECT_FALSE(p.error.empty());
  EXPECT_FALSE(p.valor);
}

TEST(ValorJson, TextoLiteral) {
  EXPECT_EQ(valorDesdeTextoLiteral("true"), Valor(true));
  EXPECT_EQ(valorDesdeTextoLiteral("0.3"), Valor(0.3));
  EXPECT_EQ(valorDesdeTextoLiteral("[]"), Valor(Arreglo{}));
  EXPECT_EQ(valorDesdeTextoLiteral(R"({"5":"org.example.App"})"),
            Valor(Diccionario{{"5", "org.example.App"}}));
  EXPECT_EQ(valorDesdeTextoLiteral("org.example.App"), Valor("org.example.App"));
  EXPECT_EQ(valorDesdeTextoLiteral("~/Descargas"), Valor("~/Descargas"));
  EXPECT_EQ(valorDesdeTextoLiteral("null"), Valor("null"));
}

}  // namespace
}  // namespace tramola
