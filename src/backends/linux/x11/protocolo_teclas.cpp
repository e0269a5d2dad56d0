/*
 * Packs each message into bytes and unpacks it again. A message is its type byte followed by its
 * fields, without padding and in the machine's own byte order; texts and key lists carry a 32-bit
 * count in front. The builders chain an Escritor, and leer picks the fields by the type byte and
 * takes them with a Lector. The field order of a builder and of its case in leer must be changed
 * together, since nothing in the bytes names a field.
 */
#include "backends/linux/x11/protocolo_teclas.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tramola::linux_ {
namespace protocolo_teclas {
namespace {

// Appends fields in call order. fin() moves the bytes out, so it has to be the last call of a
// chain.
class Escritor {
 public:
  explicit Escritor(Tipo t) { poner(static_cast<std::uint8_t>(t)); }
  template <class T>
  Escritor& poner(T v) {
    // The raw bytes of T are what travels, so the type of the argument sets the width on the wire.
    // That is why callers cast bool to one byte and unsigned to 32 bits.
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    datos_.insert(datos_.end(), p, p + sizeof v);
    return *this;
  }
  Escritor& texto(std::string_view t) {
    // Cut before the count is written, so an overlong text arrives shortened; Lector::texto would
    // refuse the whole message otherwise.
    if (t.size() > kMaxTexto) t = t.substr(0, kMaxTexto);
    poner(static_cast<std::uint32_t>(t.size()));
    datos_.insert(datos_.end(), t.begin(), t.end());
    return *this;
  }
  Escritor& teclas(std::span<const TeclaDeInteres> v) {
    if (v.size() > kMaxTeclas) v = v.first(kMaxTeclas);
    poner(static_cast<std::uint32_t>(v.size()));
    for (const auto& t : v) {
      // Written field by field, so the struct's padding does not travel. Lector::teclas takes them
      // in this same order.
      poner(static_cast<std::uint8_t>(t.recargaNavegador));
      poner(t.tecla);
      poner(t.modificadores);
    }
    return *this;
  }
  std::vector<std::uint8_t> fin() { return std::move(datos_); }

 private:
  std::vector<std::uint8_t> datos_;
};

// A view that shrinks from the front with each field taken. It does not own the bytes, so they
// must outlive it. A failed read may leave its output half filled; leer then discards the whole
// message.
class Lector {
 public:
  explicit Lector(std::span<const std::uint8_t> d) : d_(d) {}
  template <class T>
  bool tomar(T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (d_.size() < sizeof v) return false;
    // Copied rather than cast: after the one-byte type, the wider fields are usually not aligned.
    std::memcpy(&v, d_.data(), sizeof v);
    d_ = d_.subspan(sizeof v);
    return true;
  }
  bool bandera(bool& b) {
    std::uint8_t v = 0;
    // Only 0 and 1 are flags; another value means the fields do not line up, and the message is
    // refused.
    if (!tomar(v) || v > 1) return false;
    b = v == 1;
    return true;
  }
  bool texto(std::string& t) {
    std::uint32_t n = 0;
    // The count comes from the message, so it is held against both the limit and the bytes that
    // are left before it is used.
    if (!tomar(n) || n > kMaxTexto || d_.size() < n) return false;
    t.assign(reinterpret_cast<const char*>(d_.data()), n);
    d_ = d_.subspan(n);
    return true;
  }
  bool teclas(std::vector<TeclaDeInteres>& v) {
    std::uint32_t n = 0;
    // Checked before the resize, so a wrong count cannot ask for a huge allocation.
    if (!tomar(n) || n > kMaxTeclas) return false;
    v.resize(n);
    for (auto& t : v) {
      if (!bandera(t.recargaNavegador) || !tomar(t.tecla) || !tomar(t.modificadores)) {
        return false;
      }
    }
    return true;
  }
  bool vacio() const { return d_.empty(); }

 private:
  std::span<const std::uint8_t> d_;
};

}  // namespace

std::vector<std::uint8_t> fijarTeclas(std::uint64_t generacion,
                                      std::span<const TeclaDeInteres> teclas) {
  return Escritor(Tipo::fijarTeclas).poner(generacion).teclas(teclas).fin();
}

std::vector<std::uint8_t> veredicto(std::uint64_t id, bool tragar) {
  return Escritor(Tipo::veredicto).poner(id).poner(static_cast<std::uint8_t>(tragar)).fin();
}

std::vector<std::uint8_t> simple(Tipo tipo) {
  return Escritor(tipo).fin();
}

std::vector<std::uint8_t> conBandera(Tipo tipo, bool si) {
  return Escritor(tipo).poner(static_cast<std::uint8_t>(si)).fin();
}

std::vector<std::uint8_t> opciones(const Opciones& o) {
  return Escritor(Tipo::opciones).poner(o.plazo).poner(static_cast<std::uint8_t>(o.medir)).fin();
}

std::vector<std::uint8_t> propia(unsigned codigoX, unsigned estadoX) {
  return Escritor(Tipo::propia)
      .poner(static_cast<std::uint32_t>(codigoX))
      .poner(static_cast<std::uint32_t>(estadoX))
      .fin();
}

std::vector<std::uint8_t> hola() {
  // Widened to 64 bits because leer takes the version into Mensaje::numero.
  return Escritor(Tipo::hola).poner(static_cast<std::uint64_t>(kVersion)).fin();
}

// The event's own type is not sent apart: leer copies it from p.tipo.
std::vector<std::uint8_t> pedido(const Pedido& p) {
  const Evento& e = p.evento;
  return Escritor(Tipo::pedido)
      .poner(p.id)
      .poner(p.llegada)
      .poner(p.tipo)
      .poner(e.modificadores)
      .poner(e.ubicacion.x)
      .poner(e.ubicacion.y)
      .poner(e.tecla)
      .poner(static_cast<std::uint8_t>(e.autorepeticion))
      .poner(e.tiempo)
      .poner(e.dispositivo)
      .poner(p.codigoX)
      .poner(static_cast<std::uint8_t>(p.desdeXTest))
      .poner(static_cast<std::uint8_t>(p.desdeDispositivoPropio))
      .poner(static_cast<std::uint8_t>(p.recargaNavegador))
      .fin();
}

std::vector<std::uint8_t> hechas(std::uint64_t generacion, std::span<const TeclaDeInteres> ajenas) {
  return Escritor(Tipo::hechas).poner(generacion).teclas(ajenas).fin();
}

std::vector<std::uint8_t> registro(std::string_view linea) {
  return Escritor(Tipo::registro).texto(linea).fin();
}

std::vector<std::uint8_t> liberado(std::uint64_t id) {
  return Escritor(Tipo::liberado).poner(id).fin();
}

std::vector<std::uint8_t> respuesta(double segundos) {
  return Escritor(Tipo::respuesta).poner(segundos).fin();
}

std::optional<Mensaje> leer(std::span<const std::uint8_t> datos, std::string& error) {
  if (datos.size() > kTamanoMaximo) {
    error = "un mensaje de " + std::to_string(datos.size()) + " bytes";
    return std::nullopt;
  }
  Lector l(datos);
  std::uint8_t tipo = 0;
  if (!l.tomar(tipo)) {
    error = "un mensaje vacío";
    return std::nullopt;
  }
  Mensaje m;
  // The enum has a fixed underlying type, so any byte can be cast; unknown ones end in the default
  // case.
  m.tipo = static_cast<Tipo>(tipo);
  bool bien = false;
  switch (m.tipo) {
    case Tipo::fijarTeclas:
    case Tipo::hechas:
      bien = l.tomar(m.numero) && l.teclas(m.teclas);
      break;
    case Tipo::veredicto:
      bien = l.tomar(m.numero) && l.bandera(m.si);
      break;
    case Tipo::habilitar:
    case Tipo::bloqMayus:
    case Tipo::estadoBloqMayus:
      bien = l.bandera(m.si);
      break;
    case Tipo::soltar:
    case Tipo::retomar:
    case Tipo::vencido:
    case Tipo::suelto:
      bien = true;
      break;
    // The deadline must lie between 0 and 10, both included.
    case Tipo::opciones:
      // NaN fails both comparisons.
      bien = l.tomar(m.opciones.plazo) && l.bandera(m.opciones.medir) && m.opciones.plazo >= 0 &&
             m.opciones.plazo <= 10;
      break;
    case Tipo::propia: {
      // Read through 32-bit locals to match what propia() writes, whatever the width of unsigned.
      std::uint32_t k = 0, e = 0;
      bien = l.tomar(k) && l.tomar(e);
      m.codigoX = k;
      m.estadoX = e;
      break;
    }
    case Tipo::hola:
    case Tipo::liberado:
      bien = l.tomar(m.numero);
      break;
    case Tipo::pedido: {
      Pedido& p = m.pedido;
      Evento& e = p.evento;
      bien = l.tomar(p.id) && l.tomar(p.llegada) && l.tomar(p.tipo) && l.tomar(e.modificadores) &&
             l.tomar(e.ubicacion.x) && l.tomar(e.ubicacion.y) && l.tomar(e.tecla) &&
             l.bandera(e.autorepeticion) && l.tomar(e.tiempo) && l.tomar(e.dispositivo) &&
             l.tomar(p.codigoX) && l.bandera(p.desdeXTest) && l.bandera(p.desdeDispositivoPropio) &&
             l.bandera(p.recargaNavegador);
      e.tipo = p.tipo;
      break;
    }
    case Tipo::registro:
      bien = l.texto(m.texto);
      break;
    case Tipo::respuesta:
      bien = l.tomar(m.segundos);
      break;
    default:
      error = "un mensaje de tipo " + std::to_string(tipo) + ", que no se conoce";
      return std::nullopt;
  }
  // Both ends of the length are checked. A veredicto takes 1 + 8 + 1 = 10 bytes: with 9 the flag
  // cannot be read, with 11 a byte is left over.
  if (!bien || !l.vacio()) {
    error = "un mensaje de tipo " + std::to_string(tipo) + " mal formado";
    return std::nullopt;
  }
  return m;
}

}  // namespace protocolo_teclas

}  // namespace tramola::linux_
