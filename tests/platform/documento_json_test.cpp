/*
 * Checks the ways of reading a JSON text: as a tree, straight into a Valor, as a Diccionario, and
 * with one list handed out element by element. Tables of cases drive most tests, and the tree from
 * documentoJson is the reference that the direct reader and the reader by parts must match.
 * Failures are told apart as syntax, with the byte where it went wrong, or depth, with the limit
 * that was passed.
 */
#include "json/documento_json.h"

#include <gtest/gtest.h>

#include "json/valor_json.h"

namespace tramola {
namespace {

using namespace std::string_literals;

// `n` arrays one inside the other around `centro`.
std::string anidado(int n, const std::string& centro = "") {
  // anidado(2, "1") gives [[1]]. With no centro the innermost array is empty, so n arrays reach
  // only n - 1 levels below the root.
  return std::string(static_cast<std::size_t>(n), '[') + centro +
         std::string(static_cast<std::size_t>(n), ']');
}

TEST(DocumentoJson, ElDocumentoEsElTextoEnteroYNadaLoSigueNiTrasUnNul) {
  struct Caso {
    std::string nombre;
    std::string texto;
    // Counted from 1.
    std::size_t byte;  // 0: a whole document
  };
  // {"a":1} takes 7 bytes, so whatever follows it directly is at byte 8, and after two blanks at
  // byte 10. An empty text fails at byte 1, just past its end. The s suffix keeps the NULs in the
  // string; a plain literal would be cut at the first one.
  const Caso casos[] = {
      {"objeto", R"({"a":1})", 0},
      {"blancos alrededor", " \t\n{\"a\":1}\r\n ", 0},
      {"NUL y otro documento", "{\"a\":1}\0{\"b\":2"s, 8},
      {"NUL al final", "{\"a\":1}\0"s, 8},
      {"NUL tras blancos", "{\"a\":1}  \0"s, 10},
      {"NUL dentro de un texto", "{\"a\":\"x\0y\"}"s, 8},
      {"NUL antes de cerrar", "{\"a\":1\0}"s, 7},
      {"solo NUL", "\0"s, 1},
      {"basura detrás", R"({"a":1} x)", 9},
      {"dos documentos", R"({"a":1}{"b":2})", 8},
      {"vacío", "", 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(documentoJson(c.texto).is_discarded(), c.byte != 0);
    auto d = valorDesdeDocumento(c.texto);
    if (c.byte == 0) {
      EXPECT_EQ(d.error, DocumentoValor::Error::ninguno);
      EXPECT_EQ(d.valor, Valor(Diccionario{{"a", 1}}));
    } else {
      EXPECT_EQ(d.error, DocumentoValor::Error::sintaxis);
      EXPECT_EQ(d.byte, c.byte);
      EXPECT_EQ(d.motivo(), "JSON no válido cerca del byte " + std::to_string(c.byte));
      EXPECT_FALSE(d.valor);
    }
  }
}

TEST(DocumentoJson, ElValorLeidoDirectoEsElMismoQueElDelArbol) {
  // The expected values are not written out: both routes must agree, also on the integer above the
  // int64 range, the escaped surrogate pair, the nulls and the repeated keys.
  const std::string textos[] = {
      R"({"b": true, "i": -7, "u": 18446744073709551615, "d": 1.0, "s": "ñ \u00e9 \ud83d\ude00",
          "a": [1, null, [2, {"x": null}]], "o": {}, "r": 1, "r": 2, "n": 1, "n": null})",
      "[1, 2.5, \"tres\"]",
      "\"solo texto\"",
      "null",
      anidado(kProfundidadMaximaJson, "1"),
  };
  for (const auto& t : textos) {
    SCOPED_TRACE(t);
    auto arbol = documentoJson(t);
    ASSERT_FALSE(arbol.is_discarded());
    auto d = valorDesdeDocumento(t);
    ASSERT_EQ(d.error, DocumentoValor::Error::ninguno);
    EXPECT_EQ(d.valor, valorDesdeJson(arbol).valor);
  }
  // The last of a repeated key wins, null included.
  EXPECT_EQ(valorDesdeDocumento(R"({"r": 1, "r": 2, "n": 1, "n": null})").valor,
            Valor(Diccionario{{"r", 2}}));
}

TEST(DocumentoJson, LaProfundidadTieneUnSoloLimiteYLoQueNoEsJsonSeDiceComoTal) {
  struct Caso {
    std::string nombre;
    std::string texto;
    int maxima;
    DocumentoValor::Error error;
  };
  using E = DocumentoValor::Error;
  // The root is level 0. With a limit of 2, three nested arrays sit at levels 0, 1 and 2 and pass,
  // while a fourth is too deep. A simple value or a null takes a level too, so the nesting that
  // just passes when empty fails with a 1 inside.
  const Caso casos[] = {
      {"justo en el límite", anidado(kProfundidadMaximaJson + 1), kProfundidadMaximaJson,
       E::ninguno},
      {"un nivel de más", anidado(kProfundidadMaximaJson + 2), kProfundidadMaximaJson,
       E::profundidad},
      {"un valor simple de más", anidado(kProfundidadMaximaJson + 1, "1"), kProfundidadMaximaJson,
       E::profundidad},
      {"null de más", anidado(kProfundidadMaximaJson + 1, "null"), kProfundidadMaximaJson,
       E::profundidad},
      {"muchos de más", anidado(100000), kProfundidadMaximaJson, E::profundidad},
      {"límite propio", anidado(3), 2, E::ninguno},
      {"límite propio pasado", anidado(4), 2, E::profundidad},
      {"hondo y roto", anidado(100) + "x", kProfundidadMaximaJson, E::sintaxis},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto d = valorDesdeDocumento(c.texto, c.maxima);
    EXPECT_EQ(d.error, c.error);
    EXPECT_EQ(d.valor.has_value(), c.error == E::ninguno);
    if (c.error == E::profundidad) {
      EXPECT_EQ(d.motivo(), "anidamiento de más de " + std::to_string(c.maxima) + " niveles");
    }
  }
}

TEST(DocumentoJson, UnObjetoSeEntregaComoElDiccionarioMismo) {
  // An object is delivered in objeto and leaves valor empty. Any other root is no error: it comes
  // in valor, and objeto stays empty, so a caller must look at objeto and not only at error.
  auto d = objetoDesdeDocumento(R"({"a": [1], "b": {}})");
  ASSERT_TRUE(d.objeto);
  EXPECT_EQ(*d.objeto, (Diccionario{{"a", Arreglo{1}}, {"b", Diccionario{}}}));
  EXPECT_FALSE(d.valor);

  auto otro = objetoDesdeDocumento("[1]");
  EXPECT_EQ(otro.error, DocumentoValor::Error::ninguno);
  EXPECT_FALSE(otro.objeto);
  EXPECT_EQ(otro.valor, Valor(Arreglo{1}));
}

TEST(DocumentoJson, PorPartesLaListaSeLeeElementoPorElementoYElRestoEsElMismoArbol) {
  struct Caso {
    std::string nombre;
    std::string texto;
    std::size_t cuantos;
  };
  // Only a list directly under the root's own "pasos" is split off. The same name further in stays
  // part of the tree, and of repeated keys the last one decides, even when it is not a list.
  const Caso casos[] = {
      {"elementos de toda clase",
       R"({"pasos": [1, [2, [3]], {"a": {"b": []}}, null, "x", {}], "fin": 3})", 6},
      {"lista vacía", R"({"x": 1, "pasos": []})", 0},
      {"sin lista", R"({"x": {"pasos": [1]}})", 0},
      {"no es una lista", R"({"pasos": 5})", 0},
      {"repetida, vale la última", R"({"pasos": [1], "x": [0], "pasos": [2, 3]})", 2},
      {"la última no es una lista", R"({"pasos": [1, 2], "pasos": {"a": [1]}})", 0},
      {"el mismo nombre más adentro",
       R"({"a": {"pasos": [1]}, "pasos": [{"pasos": [7]}, [{"pasos": 8}]], "b": [[9]]})", 2},
      {"la raíz no es un objeto", R"([{"pasos": [1]}])", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    DocumentoJsonPorPartes documento(c.texto, "pasos");
    ASSERT_FALSE(documento.raiz().is_discarded());
    EXPECT_EQ(documento.cuantos(), c.cuantos);
    // The tree with the elements put back is the whole document's.
    auto armado = documento.raiz();
    std::size_t entregados = 0;
    // With no elements this callback does not run, so raiz() alone must equal the whole tree; an
    // empty "pasos" list therefore has to be in it already. This also keeps the case with an array
    // as root from being indexed by a key, which nlohmann answers with an exception.
    documento.elementos([&](const nlohmann::json& e) {
      armado["pasos"].push_back(e);
      ++entregados;
    });
    EXPECT_EQ(entregados, c.cuantos);
    EXPECT_EQ(armado, documentoJson(c.texto));
  }
  // Not JSON: discarded, and no elements.
  DocumentoJsonPorPartes roto(R"({"pasos": [1, 2)", "pasos");
  EXPECT_TRUE(roto.raiz().is_discarded());
  roto.elementos([](const nlohmann::json&) { ADD_FAILURE(); });
  // An exception from the reader of an element ends the reading there.
  DocumentoJsonPorPartes documento(R"({"pasos": [1, 2, 3]})", "pasos");
  std::vector<nlohmann::json> vistos;
  EXPECT_THROW(documento.elementos([&](const nlohmann::json& e) {
    vistos.push_back(e);
    if (e == 2) throw std::runtime_error("basta");
  }),
               std::runtime_error);
  // The 2 was stored before the throw, and the 3 must not arrive after it.
  EXPECT_EQ(vistos, (std::vector<nlohmann::json>{1, 2}));
}

}  // namespace
}  // namespace tramola
