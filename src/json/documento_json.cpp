#include "json/documento_json.h"

#include <limits>
#include <utility>
#include <vector>

namespace tramola {
namespace {

// Builds a nlohmann tree from the events, as nlohmann's own parse does. With `lista`, the array
// under that member of the root object is left empty, its elements counted but not built.
class ArbolJson final : public EventosJson {
 public:
  explicit ArbolJson(const std::string* lista = nullptr) : lista_(lista) {}

  bool null() override { return poner(nullptr); }
  bool boolean(bool b) override { return poner(b); }
  bool number_integer(number_integer_t n) override { return poner(n); }
  bool number_unsigned(number_unsigned_t n) override { return poner(n); }
  bool number_float(number_float_t d, const string_t&) override { return poner(d); }
  bool string(string_t& s) override { return poner(std::move(s)); }
  bool start_object(std::size_t) override {
    if (saltar(+1)) return true;
    pila_.push_back(colocar(nlohmann::json::object()));
    return true;
  }
  bool key(string_t& k) override {
    if (saltados_ > 0) return true;
    if (pila_.size() == 1 && lista_) {
      enLista_ = k == *lista_;
      if (enLista_) {
        ++ocurrencias;
        cuantos = 0;
      }
    }
    miembro_ = &(*pila_.back())[k];  // a repeated key lands on the same member: the last one wins
    return true;
  }
  bool end_object() override {
    if (saltar(-1)) return true;
    pila_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    if (saltar(+1)) return true;
    if (enLista_ && pila_.size() == 1) {
      colocar(nlohmann::json::array());
      enLista_ = false;
      saltados_ = 1;
      return true;
    }
    pila_.push_back(colocar(nlohmann::json::array()));
    return true;
  }
  bool end_array() override {
    if (saltar(-1)) return true;
    pila_.pop_back();
    return true;
  }

  nlohmann::json raiz;
  std::size_t ocurrencias = 0;  // of `lista` in the root object
  std::size_t cuantos = 0;      // elements of its last occurrence, when that is a list

 private:
  template <class T>
  bool poner(T&& v) {
    if (saltar(0)) return true;
    colocar(nlohmann::json(std::forward<T>(v)));
    return true;
  }
  // Inside the left-out list: counts its elements and follows the nesting, by `paso` as a
  // container opens or closes. False elsewhere.
  bool saltar(int paso) {
    if (saltados_ == 0) return false;
    if (saltados_ == 1 && paso >= 0) ++cuantos;
    saltados_ += paso;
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

  const std::string* lista_;
  bool enLista_ = false;  // the root member being read is `lista`
  int saltados_ = 0;      // containers open in the left-out list, itself included
  std::vector<nlohmann::json*> pila_;
  nlohmann::json* miembro_ = nullptr;
};

// Builds each element of the array under the root member `lista` (its `ocurrencia`-th occurrence,
// from 1) as a tree of its own and hands it on when complete; builds nothing else.
class ElementosJson final : public EventosJson {
 public:
  using Entrega = std::function<void(const nlohmann::json&)>;
  ElementosJson(const std::string& lista, std::size_t ocurrencia, const Entrega& entregar)
      : lista_(lista), ocurrencia_(ocurrencia), entregar_(entregar) {}

  bool null() override {
    return escalar([&] { arbol_.null(); });
  }
  bool boolean(bool b) override {
    return escalar([&] { arbol_.boolean(b); });
  }
  bool number_integer(number_integer_t n) override {
    return escalar([&] { arbol_.number_integer(n); });
  }
  bool number_unsigned(number_unsigned_t n) override {
    return escalar([&] { arbol_.number_unsigned(n); });
  }
  bool number_float(number_float_t d, const string_t& s) override {
    return escalar([&] { arbol_.number_float(d, s); });
  }
  bool string(string_t& s) override {
    return escalar([&] { arbol_.string(s); });
  }
  bool key(string_t& k) override {
    if (dentro_) return arbol_.key(k);
    if (hondura_ == 1) enLista_ = k == lista_ && ++vistas_ == ocurrencia_;
    return true;
  }
  bool start_object(std::size_t n) override {
    if (!dentro_) return abrir();
    ++honduraElemento_;
    return arbol_.start_object(n);
  }
  bool end_object() override {
    return cerrar([&] { arbol_.end_object(); });
  }
  bool start_array(std::size_t n) override {
    if (!dentro_ && enLista_ && hondura_ == 1) {
      dentro_ = true;
      enLista_ = false;
      return true;
    }
    if (!dentro_) return abrir();
    ++honduraElemento_;
    return arbol_.start_array(n);
  }
  bool end_array() override {
    if (dentro_ && honduraElemento_ == 0) {
      dentro_ = false;
      return true;
    }
    return cerrar([&] { arbol_.end_array(); });
  }

 private:
  bool abrir() {
    ++hondura_;
    return true;
  }
  template <class F>
  bool escalar(F&& poner) {
    if (!dentro_) return true;
    poner();
    if (honduraElemento_ == 0) entregar();
    return true;
  }
  template <class F>
  bool cerrar(F&& cerrarEnElemento) {
    if (!dentro_) {
      --hondura_;
      return true;
    }
    cerrarEnElemento();
    if (--honduraElemento_ == 0) entregar();
    return true;
  }
  void entregar() {
    entregar_(arbol_.raiz);
    arbol_.raiz = nullptr;
  }

  const std::string& lista_;
  std::size_t ocurrencia_;
  const Entrega& entregar_;
  ArbolJson arbol_;          // of the element being read
  int hondura_ = 0;          // containers open around, outside the list
  bool enLista_ = false;     // the root member being read is the list's occurrence
  std::size_t vistas_ = 0;   // occurrences of `lista` seen
  bool dentro_ = false;      // in the list
  int honduraElemento_ = 0;  // containers open in the element being read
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

DocumentoJsonPorPartes::DocumentoJsonPorPartes(std::string_view texto, std::string lista)
    : texto_(texto), lista_(std::move(lista)) {
  ArbolJson arbol(&lista_);
  if (!analizarDocumentoJson(texto, arbol).completo) {
    raiz_ = nlohmann::json(nlohmann::json::value_t::discarded);
    return;
  }
  raiz_ = std::move(arbol.raiz);
  ocurrencias_ = arbol.ocurrencias;
  cuantos_ = arbol.cuantos;
}

void DocumentoJsonPorPartes::elementos(
    const std::function<void(const nlohmann::json&)>& elemento) const {
  if (ocurrencias_ == 0 || raiz_.is_discarded()) return;
  ElementosJson elementos(lista_, ocurrencias_, elemento);
  analizarDocumentoJson(texto_, elementos);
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
