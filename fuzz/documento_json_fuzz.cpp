// JSON from outside (the settings file, scenario files, values typed by hand) is read by one strict
// reader and written back by our own writer: whatever the bytes, reading never crashes, the tree
// reader, the reader by parts and the store reader agree, and whatever was read is written in
// either form as nlohmann would write it and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/documento_json.h"
#include "json/escritura_json.h"
#include "json/valor_json.h"

namespace {

void exigir(bool condicion) {
  if (!condicion) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string_view texto(reinterpret_cast<const char*>(datos), n);
  using tramola::DocumentoValor;

  auto arbol = tramola::documentoJson(texto);
  auto leido = tramola::valorDesdeDocumento(texto);
  exigir(arbol.is_discarded() == (leido.error == DocumentoValor::Error::sintaxis));
  // Read by parts around the root's "pasos" list, the same tree.
  tramola::DocumentoJsonPorPartes partes(texto, "pasos");
  exigir(partes.raiz().is_discarded() == arbol.is_discarded());
  if (!arbol.is_discarded()) {
    auto armado = partes.raiz();
    std::size_t entregados = 0;
    partes.elementos([&](const nlohmann::json& e) {
      armado["pasos"].push_back(e);
      ++entregados;
    });
    exigir(entregados == partes.cuantos() && armado == arbol);
  }
  (void)tramola::valorDesdeTextoLiteral(texto, 8);
  if (leido.error != DocumentoValor::Error::ninguno) return 0;

  auto porArbol = tramola::valorDesdeJson(arbol);
  exigir(porArbol.error.empty() && porArbol.valor == leido.valor);
  if (!leido.valor) return 0;

  const auto& valor = *leido.valor;
  exigir(tramola::textosUtf8Validos(valor));
  const auto json = tramola::valorAJson(valor);
  for (auto forma : {tramola::FormaJson::sangrada, tramola::FormaJson::compacta}) {
    auto escrito = tramola::textoJson(valor, forma);
    exigir(escrito.texto.has_value() && !escrito.conNulos);
    exigir(*escrito.texto == (forma == tramola::FormaJson::sangrada ? json.dump(2) : json.dump()));
    auto releido = tramola::valorDesdeDocumento(*escrito.texto);
    exigir(releido.error == DocumentoValor::Error::ninguno && releido.valor == leido.valor);
    auto corto = tramola::textoJson(valor, forma, escrito.texto->size() - 1);
    exigir(!corto.texto);
  }
  return 0;
}
