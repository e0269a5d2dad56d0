#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/valor.h"

namespace tramola {

inline constexpr int kProfundidadMaximaJson = 64;

// How a reading of a whole document ended.
struct AnalisisJson {
  bool completo = true;  // the text is one whole JSON document
  std::size_t byte = 0;  // otherwise: the byte (from 1) near which it stops being one
};

// Receives the events of one JSON document read by analizarDocumentoJson. Handlers return true
// from every event: a false would read as a text that is not JSON.
class EventosJson : public nlohmann::json::json_sax_t {
 public:
  bool parse_error(std::size_t byte, const std::string&, const nlohmann::json::exception&) final {
    byteError_ = byte;
    return false;
  }
  bool binary(binary_t&) override { return false; }  // never produced by JSON text

 private:
  friend AnalisisJson analizarDocumentoJson(std::string_view texto, EventosJson& eventos);
  std::size_t byteError_ = 0;
};

// The one strict reading of outside JSON: the whole of `texto` must be exactly one JSON value,
// with nothing but blanks after it. nlohmann's reader on its own takes a NUL byte for the end of
// its input and would pass over whatever follows one.
AnalisisJson analizarDocumentoJson(std::string_view texto, EventosJson& eventos);

// The same reading as a nlohmann tree; discarded when `texto` is not one whole JSON document.
nlohmann::json documentoJson(std::string_view texto);

// A document read as documentoJson reads it, but for the list under the root object's member
// `lista`: that member stays an empty array in raiz(), and its elements are read from the text
// again, one at a time, by elementos(). A long list is never a tree whole. `texto` must outlive
// this.
class DocumentoJsonPorPartes {
 public:
  DocumentoJsonPorPartes(std::string_view texto, std::string lista);
  // Discarded when `texto` is not one whole JSON document.
  nlohmann::json& raiz() { return raiz_; }
  const nlohmann::json& raiz() const { return raiz_; }
  // How many elements the list has; 0 when the member is not a list.
  std::size_t cuantos() const { return cuantos_; }
  // Calls `elemento` with each element of the list, in order (of the member's last occurrence,
  // the one that counts). An exception from `elemento` ends the reading.
  void elementos(const std::function<void(const nlohmann::json&)>& elemento) const;

 private:
  std::string_view texto_;
  std::string lista_;
  std::size_t ocurrencias_ = 0;
  std::size_t cuantos_ = 0;
  nlohmann::json raiz_;
};

// A whole document read straight into a store value, without a nlohmann tree in between. null
// means "no value" as in valorDesdeJson: a null member is left out (and removes an earlier one of
// the same name: the last one wins), a null element is dropped, a null document gives none.
// Values deeper than `profundidadMaxima` (the outermost value is level 0) are refused; a text that
// is not JSON at all is told as such even when it also nests too deep.
struct DocumentoValor {
  enum class Error { ninguno, sintaxis, profundidad };
  Error error = Error::ninguno;
  std::optional<Valor> valor;  // none on error
  // objetoDesdeDocumento only: the document when it is an object, and then `valor` stays none.
  std::optional<Diccionario> objeto;
  std::size_t byte = 0;  // sintaxis: as AnalisisJson::byte
  int profundidadMaxima = kProfundidadMaximaJson;

  // "JSON no válido cerca del byte N" or "anidamiento de más de N niveles"; empty without error.
  std::string motivo() const;
};
DocumentoValor valorDesdeDocumento(std::string_view texto,
                                   int profundidadMaxima = kProfundidadMaximaJson);
// The same, keeping an object document as the dictionary itself: a value cannot hand its
// dictionary over without a copy, and a settings file is one large object.
DocumentoValor objetoDesdeDocumento(std::string_view texto,
                                    int profundidadMaxima = kProfundidadMaximaJson);

}  // namespace tramola
