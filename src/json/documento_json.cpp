#include "json/documento_json.h"

#include <limits>
#include <utility>
#include <vector>

namespace tramola {
namespace {

// Builds a nlohmann tree from the events, as nlohmann's own parse does.
class ArbolJson final : public EventosJson {
 public:
  bool null() override { return poner(nullptr); }
  bool boolean(bool b) override { return poner(b); }
  bool number_integer(number_integer_t n) override { return poner(n); }
  bool number_unsigned(number_unsigned_t n) override { return poner(n); }
  bool number_float(number_float_t d, const string_t&) override { return poner(d); }
  bool string(string_t& s) override { return poner(std::move(s)); }
  bool start_object(std::size_t) override {
    pila_.push_back(colocar(nlohmann::json::object()));
    return true;
  }
  bool key(string_t& k) override {
    miembro_ = &(*pila_.back())[k];  // a repeated key lands on the same member: the last one wins
    return true;
  }
  bool end_object() override {
    pila_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    pila_.push_back(colocar(nlohmann::json::array()));
    return true;
  }
  bool end_array() override {
    pila_.pop_back();
    return true;
  }

  nlohmann::json raiz;

 private:
  template <class T>
  bool poner(T&& v) {
    colocar(nlohmann::json(std::forward<T>(v)));
    return true;
  }
  // Pointers into the tree stay valid while they are on the stack: a container only grows while
  // it is the innermost one.
  nlohmann::json* colocar(nlohmann::json v) {
    if (pila_.empty()) {
      raiz = std::move(v);
      return &raiz;
    }
    auto& arriba = *pila_.back();
    if (arriba.is_array()) {
      arriba.push_back(std::move(v));
      return &arriba.back();
    }
    *miembro_ = std::move(v);
    return miembro_;
  }

  std::vector<nlohmann::json*> pila_;
  nlohmann::json* miembro_ = nullptr;
};

// Builds a store value from the events. Past the depth bound it builds nothing more but reads on,
// so that a text that is not JSON at all is told apart from one nested too deep.
class ConstructorValor final : public EventosJson {
 public:
  ConstructorValor(int profundidadMaxima, bool objetoAparte)
      : maxima_(profundidadMaxima), objetoAparte_(objetoAparte) {}

  bool null() override {
    if (!nivelAdmitido()) return true;
    if (!pila_.empty() && pila_.back().esObjeto) pila_.back().diccionario.erase(pila_.back().clave);
    return true;
  }
  bool boolean(bool b) override { return poner(Valor(b)); }
  bool number_integer(number_integer_t n) override { return poner(Valor(n)); }
  bool number_unsigned(number_unsigned_t u) override {
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return poner(Valor(static_cast<std::int64_t>(u)));
    }
    return poner(Valor(static_cast<double>(u)));
  }
  bool number_float(number_float_t d, const string_t&) override { return poner(Valor(d)); }
  bool string(string_t& s) override { return poner(Valor(std::move(s))); }
  bool start_object(std::size_t) override { return abrir(true); }
  bool key(string_t& k) override {
    if (saltados_ == 0) pila_.back().clave = std::move(k);
    return true;
  }
  bool end_object() override { return cerrar(); }
  bool start_array(std::size_t) override { return abrir(false); }
  bool end_array() override { return cerrar(); }

  bool excedido() const { return excedidos_; }
  std::optional<Valor> tomarValor() { return std::move(raiz_); }
  std::optional<Diccionario> tomarObjeto() { return std::move(objeto_); }

 private:
  struct Marco {
    bool esObjeto = false;
    Arreglo arreglo;
    Diccionario diccionario;
    std::string clave;
  };

  // The value about to be placed sits one level below every container still open.
  bool nivelAdmitido() {
    if (saltados_ == 0 && static_cast<int>(pila_.size()) <= maxima_) return true;
    excedidos_ = true;
    return false;
  }
  bool poner(Valor v) {
    if (nivelAdmitido()) colocar(std::move(v));
    return true;
  }
  bool abrir(bool esObjeto) {
    if (nivelAdmitido()) {
      pila_.emplace_back().esObjeto = esObjeto;
    } else {
      ++saltados_;
    }
    return true;
  }
  bool cerrar() {
    if (saltados_ > 0) {
      --saltados_;
      return true;
    }
    Marco m = std::move(pila_.back());
    pila_.pop_back();
    if (pila_.empty() && m.esObjeto && objetoAparte_) {
      objeto_ = std::move(m.diccionario);
      return true;
    }
    colocar(m.esObjeto ? Valor(std::move(m.diccionario)) : Valor(std::move(m.arreglo)));
    return true;
  }
  void colocar(Valor v) {
    if (pila_.empty()) {
      raiz_ = std::move(v);
      return;
    }
    auto& arriba = pila_.back();
    if (arriba.esObjeto) {
      // Files are written with sorted keys: the end is the right place nearly always.
      arriba.diccionario.insert_or_assign(arriba.diccionario.end(), std::move(arriba.clave),
                                          std::move(v));
    } else {
      arriba.arreglo.push_back(std::move(v));
    }
  }

  int maxima_;
  bool objetoAparte_;
  std::vector<Marco> pila_;
  int saltados_ = 0;  // containers open past the bound
  bool excedidos_ = false;
  std::optional<Valor> raiz_;
  std::optional<Diccionario> objeto_;
};

DocumentoValor leer(std::string_view texto, int profundidadMaxima, bool objetoAparte) {
  DocumentoValor d;
  d.profundidadMaxima = profundidadMaxima;
  ConstructorValor constructor(profundidadMaxima, objetoAparte);
  auto a = analizarDocumentoJson(texto, constructor);
  if (!a.completo) {
    d.error = DocumentoValor::Error::sintaxis;
    d.byte = a.byte;
  } else if (constructor.excedido()) {
    d.error = DocumentoValor::Error::profundidad;
  } else {
    d.valor = constructor.tomarValor();
    d.objeto = constructor.tomarObjeto();
  }
  return d;
}

}  // namespace

AnalisisJson analizarDocumentoJson(std::string_view texto, EventosJson& eventos) {
  // No JSON text holds a raw NUL, not even inside a string. The text before the first one is
  // read, and a NUL that the reading reaches is a byte where the document should have ended.
  auto nul = texto.find('\0');
  auto legible = texto.substr(0, nul);
  eventos.byteError_ = 0;
  bool completo = nlohmann::json::sax_parse(legible.data(), legible.data() + legible.size(),
                                            &eventos, nlohmann::json::input_format_t::json,
                                            /*strict=*/true);
  if (!completo) return {false, eventos.byteError_};
  if (nul != std::string_view::npos) return {false, nul + 1};
  return {true, 0};
}

nlohmann::json documentoJson(std::string_view texto) {
  ArbolJson arbol;
  if (!analizarDocumentoJson(texto, arbol).completo) {
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  return std::move(arbol.raiz);
}

std::string DocumentoValor::motivo() const {
  switch (error) {
    case Error::ninguno:
      break;
    case Error::sintaxis:
      return "JSON no válido cerca del byte " + std::to_string(byte);
    case Error::profundidad:
      return "anidamiento de más de " + std::to_string(profundidadMaxima) + " niveles";
  }
  return {};
}

DocumentoValor valorDesdeDocumento(std::string_view texto, int profundidadMaxima) {
  return leer(texto, profundidadMaxima, /*objetoAparte=*/false);
}

DocumentoValor objetoDesdeDocumento(std::string_view texto, int profundidadMaxima) {
  return leer(texto, profundidadMaxima, /*objetoAparte=*/true);
}

}  // namespace tramola
