/*
 * Checks the table that describes every setting: lookup by key, default values, accepted values
 * and the text that explains them. A definition carries its key, its kind and limits, and whether
 * its default is registered, and the other functions work from it. The tests walk the whole schema
 * for the general rules and use chosen settings for the limits.
 */
#include "ajustes/esquema_ajustes.h"

#include <gtest/gtest.h>

#include <limits>

namespace tramola {
namespace {

// Comparing addresses also catches two definitions with the same key, since the lookup can return
// only one of them. A setting that is not registered must have no default at all.
TEST(EsquemaAjustes, CadaValorPorOmisionCumpleLoQueSuClaveEspera) {
  for (const auto* d : esquemaAjustes()) {
    SCOPED_TRACE(d->clave);
    EXPECT_EQ(buscarAjuste(d->clave), d);
    auto v = d->porOmision();
    EXPECT_EQ(v.has_value(), d->registrado);
    if (v) {
      EXPECT_TRUE(admiteValor(*d, *v));
    }
  }
  EXPECT_EQ(buscarAjuste("zonabrillo"), nullptr);
  EXPECT_EQ(buscarAjuste(""), nullptr);
}

TEST(EsquemaAjustes, LosRegistradosSonLaTablaDeValoresPorOmision) {
  const auto& tabla = valoresPorOmision();
  // Registering another setting, or dropping one, means changing this count.
  EXPECT_EQ(tabla.size(), 26u);
  for (const auto* d : esquemaAjustes()) {
    EXPECT_EQ(tabla.contains(d->clave), d->registrado) << d->clave;
  }
  // 786432 is 262144 + 524288, two of the four modifiers allowed.
  EXPECT_EQ(tabla.at("atajosVentanasTeclas"), Valor(786432));
  EXPECT_EQ(tabla.at("zonaBrillo"), Valor(0.2));
  EXPECT_EQ(tabla.at("carpetaUltimaDescarga"), Valor(""));
  EXPECT_EQ(tabla.at("atajosArchivos"), Valor(Arreglo{}));
  EXPECT_EQ(tabla.at("teclasF"), Valor(Diccionario{}));
}

TEST(EsquemaAjustes, AdmiteSoloElTipoDeLaClaveDentroDeSusLimites) {
  struct Caso {
    const DefinicionAjuste& ajuste;
    Valor valor;
    bool admitido;
  };
  // The modifier rows depend on bits: 0x1E0000 is the sum of all four modifiers and is accepted,
  // while one bit outside them spoils an otherwise good value. NaN needs care because it compares
  // false with both bounds, so a test that only rejects values below or above them would admit it.
  const Caso casos[] = {
      {ajuste::gestoBrillo, false, true},
      {ajuste::gestoBrillo, 1, false},  // the store would read it as true, but it is not a boolean
      {ajuste::gestoBrillo, "true", false},
      {ajuste::TRSinMotor, true, true},
      {ajuste::zonaBrillo, 0.05, true},  // both bounds belong
      {ajuste::zonaBrillo, 0.5, true},
      {ajuste::zonaBrillo, 0.04, false},
      {ajuste::zonaBrillo, 0.55, false},
      {ajuste::zonaBrillo, "0.3", false},
      {ajuste::zonaBrillo, std::numeric_limits<double>::quiet_NaN(), false},
      {ajuste::tapaMinutosBateria, 0, true},
      {ajuste::tapaMinutosBateria, 1000000, true},
      {ajuste::tapaMinutosBateria, -1, false},
      {ajuste::tapaMinutosBateria, 30.0, false},  // a real is not an integer, even a whole one
      {ajuste::tapaBateriaMinima, 100, true},
      {ajuste::tapaBateriaMinima, 101, false},
      {ajuste::atajosVentanasTeclas, 0x100000, true},  // Command alone
      {ajuste::atajosVentanasTeclas, 0x1E0000, true},
      {ajuste::atajosVentanasTeclas, 0, false},
      {ajuste::atajosVentanasTeclas, 0xC0000 | 0x800000, false},  // fn is not one of the four
      {ajuste::atajosVentanasTeclas, -1, false},
      {ajuste::carpetaUltimaDescarga, "", true},
      {ajuste::carpetaUltimaDescarga, 2024, false},
      {ajuste::atajosArchivos, Arreglo{}, true},
      {ajuste::atajosArchivos, Arreglo{Diccionario{{"ruta", "/x"}}}, true},
      {ajuste::atajosArchivos, Arreglo{Diccionario{}, 1}, false},
      {ajuste::atajosArchivos, Diccionario{}, false},
      {ajuste::teclasF, Diccionario{{"5", "org.example.App"}, {"x", ""}}, true},
      {ajuste::teclasF, Diccionario{{"5", "org.example.App"}, {"6", 7}}, false},
      {ajuste::teclasF, Arreglo{}, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(admiteValor(c.ajuste, c.valor), c.admitido)
        << c.ajuste.clave << " " << lectura::texto(c.valor).value_or("(compuesto)");
  }
}

// The wording follows the limits: with both it reads "de 0.05 a 0.5", with only a lower one "desde
// 0".
TEST(EsquemaAjustes, DescribeLoQueAdmiteCadaClase) {
  EXPECT_EQ(describirValoresAdmitidos(ajuste::gestoBrillo), "true o false");
  EXPECT_EQ(describirValoresAdmitidos(ajuste::zonaBrillo), "un número de 0.05 a 0.5");
  EXPECT_EQ(describirValoresAdmitidos(ajuste::tapaMinutosBateria), "un entero desde 0");
  EXPECT_EQ(describirValoresAdmitidos(ajuste::atajosVentanasTeclas),
            "uno o más de 131072, 262144, 524288 y 1048576, sumados");
  EXPECT_EQ(describirValoresAdmitidos(ajuste::teclasF), "un diccionario de textos");
}

}  // namespace
}  // namespace tramola
