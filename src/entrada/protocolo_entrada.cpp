/*
 * Turns messages into bytes and back, and opens the socket that carries them. A message is one
 * type byte followed by its fields, unpadded and in the machine's own byte order, with no overall
 * length, as a SOCK_SEQPACKET socket keeps message bounds. Each builder is a chain of Escritor
 * calls, and leer takes the same fields through Lector in the same order and widths. A change to
 * one side therefore needs the same change in the other.
 */
#include "entrada/protocolo_entrada.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace tramola::protocolo_entrada {
namespace {

class Escritor {
 public:
  explicit Escritor(Tipo t) { poner(static_cast<std::uint8_t>(t)); }
  template <class T>
  Escritor& poner(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    // Fields are added one at a time, so no struct padding gets in: on a little-endian machine a
    // 16-bit 30 becomes the bytes 30 and 0.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    datos_.insert(datos_.end(), p, p + sizeof v);
    return *this;
  }
  Escritor& bandera(bool b) { return poner(static_cast<std::uint8_t>(b)); }
  Escritor& texto(std::string_view t) {
    // Cut to the length beyond which Lector::texto refuses the whole message.
    if (t.size() > kMaxTexto) t = t.substr(0, kMaxTexto);
    poner(static_cast<std::uint32_t>(t.size()));
    datos_.insert(datos_.end(), t.begin(), t.end());
    return *this;
  }
  Escritor& combinaciones(std::span<const Combinacion> v, std::size_t maximo) {
    // A list that is too long keeps its first entries, so the count written matches what follows
    // and stays within the reader's cap.
    if (v.size() > maximo) v = v.first(maximo);
    poner(static_cast<std::uint32_t>(v.size()));
    for (const auto& c : v) poner(c.tecla).poner(c.modificadores);
    return *this;
  }
  Escritor& pulsos(std::span<const Pulso> v) {
    if (v.size() > kMaxPulsos) v = v.first(kMaxPulsos);
    poner(static_cast<std::uint32_t>(v.size()));
    for (const auto& p : v) poner(p.tecla).poner(p.valor);
    return *this;
  }
  // Moves the buffer out, so it must be the last call of a chain.
  std::vector<std::uint8_t> fin() { return std::move(datos_); }

 private:
  std::vector<std::uint8_t> datos_;
};

// Consumes the bytes from the front. Each reader returns false on missing or out-of-range data,
// and callers join them with && so that reading stops at the first failure; what was filled in by
// then must be discarded.
class Lector {
 public:
  explicit Lector(std::span<const std::uint8_t> d) : d_(d) {}
  template <class T>
  bool tomar(T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (d_.size() < sizeof v) return false;
    // Copied rather than read in place because fields are not aligned: the first one after the
    // type starts at offset 1.
    std::memcpy(&v, d_.data(), sizeof v);
    d_ = d_.subspan(sizeof v);
    return true;
  }
  bool bandera(bool& b) {
    std::uint8_t v = 0;
    // Only 0 and 1 are flags; any other byte makes the message malformed.
    if (!tomar(v) || v > 1) return false;
    b = v == 1;
    return true;
  }
  bool tecla(std::uint16_t& t) { return tomar(t) && t <= kTeclaMaxima; }
  // A bit outside permitidos refuses the message rather than being masked off.
  bool modificadores(Modificadores& m, Modificadores permitidos = kModificadoresBase) {
    return tomar(m) && (m & ~permitidos) == 0;
  }
  bool texto(std::string& t) {
    std::uint32_t n = 0;
    if (!tomar(n) || n > kMaxTexto || d_.size() < n) return false;
    t.assign(reinterpret_cast<const char*>(d_.data()), n);
    d_ = d_.subspan(n);
    return true;
  }
  // A count, checked against its cap and against the bytes left before anything is allocated.
  bool cuenta(std::uint32_t& n, std::size_t maximo, std::size_t tamano) {
    return tomar(n) && n <= maximo && d_.size() >= n * tamano;
  }
  bool combinaciones(std::vector<Combinacion>& v, std::size_t maximo,
                     Modificadores permitidos = kModificadoresBase) {
    std::uint32_t n = 0;
    // The size is the sum of the fields as written, not sizeof(Combinacion), which may include
    // padding.
    if (!cuenta(n, maximo, sizeof(std::uint16_t) + sizeof(Modificadores))) return false;
    v.resize(n);
    return std::all_of(v.begin(), v.end(), [&](Combinacion& c) {
      return tecla(c.tecla) && modificadores(c.modificadores, permitidos);
    });
  }
  bool pulsos(std::vector<Pulso>& v) {
    std::uint32_t n = 0;
    // Each pulse takes 3 bytes, so a count of 4 needs 12 bytes left and is refused with 11.
    if (!cuenta(n, kMaxPulsos, sizeof(std::uint16_t) + sizeof(std::uint8_t))) return false;
    v.resize(n);
    return std::all_of(v.begin(), v.end(),
                       [&](Pulso& p) { return tecla(p.tecla) && tomar(p.valor) && p.valor <= 1; });
  }
  bool vacio() const { return d_.empty(); }

 private:
  std::span<const std::uint8_t> d_;
};

}  // namespace

std::vector<std::uint8_t> hola() {
  // Widened to 64 bits because leer takes it into numero, the field that also receives the ids.
  return Escritor(Tipo::hola).poner(static_cast<std::uint64_t>(kVersion)).fin();
}

std::vector<std::uint8_t> fijarTeclas(std::uint64_t generacion,
                                      std::span<const Combinacion> teclas) {
  return Escritor(Tipo::fijarTeclas).poner(generacion).combinaciones(teclas, kMaxTeclas).fin();
}

std::vector<std::uint8_t> veredicto(std::uint64_t id, bool tragar) {
  return Escritor(Tipo::veredicto).poner(id).bandera(tragar).fin();
}

std::vector<std::uint8_t> emitir(std::span<const Pulso> pulsos) {
  return Escritor(Tipo::emitir).pulsos(pulsos).fin();
}

std::vector<std::uint8_t> escribir(std::span<const Combinacion> combinaciones) {
  // Capped by kMaxPulsos, not kMaxTeclas, and leer applies the same cap to this type.
  return Escritor(Tipo::escribir).combinaciones(combinaciones, kMaxPulsos).fin();
}

std::vector<std::uint8_t> bloqMayus(bool activo) {
  return Escritor(Tipo::bloqMayus).bandera(activo).fin();
}

std::vector<std::uint8_t> opciones(double plazo) {
  return Escritor(Tipo::opciones).poner(plazo).fin();
}

std::vector<std::uint8_t> pedido(const Pedido& p) {
  return Escritor(Tipo::pedido)
      .poner(p.id)
      .poner(p.generacion)
      .poner(p.tecla)
      .poner(p.modificadores)
      .poner(p.tiempo)
      .poner(p.dispositivo)
      .bandera(p.repeticion)
      .fin();
}

std::vector<std::uint8_t> vencido(std::uint64_t id) {
  return Escritor(Tipo::vencido).poner(id).fin();
}

std::vector<std::uint8_t> oido(const Oido& o) {
  return Escritor(Tipo::oido).poner(o.tecla).bandera(o.abajo).poner(o.modificadores).fin();
}

std::vector<std::uint8_t> registro(std::string_view linea) {
  return Escritor(Tipo::registro).texto(linea).fin();
}

std::vector<std::uint8_t> estado(const Estado& e) {
  return Escritor(Tipo::estado).poner(e.teclados).bandera(e.panico).fin();
}

// Returns a message only when it is whole and valid; otherwise there is none and error says why.
// On success error is left as it was.
std::optional<Mensaje> leer(std::span<const std::uint8_t> datos, std::string& error) {
  if (datos.size() > kTamanoMaximo) {
    error = "un mensaje de " + std::to_string(datos.size()) + " bytes, más que el máximo";
    return std::nullopt;
  }
  Lector l(datos);
  std::uint8_t tipo = 0;
  if (!l.tomar(tipo)) {
    error = "un mensaje vacío";
    return std::nullopt;
  }
  Mensaje m;
  // The byte may match no known type; the default case below refuses it.
  m.tipo = static_cast<Tipo>(tipo);
  bool bien = false;
  switch (m.tipo) {
    case Tipo::hola:
    case Tipo::vencido:
      bien = l.tomar(m.numero);
      break;
    case Tipo::fijarTeclas:
      // Fn is read (a stored Mac combination may carry it) though no Linux keyboard tells it.
      bien = l.tomar(m.numero) && l.combinaciones(m.combinaciones, kMaxTeclas, kModificadoresConFn);
      break;
    case Tipo::veredicto:
      bien = l.tomar(m.numero) && l.bandera(m.si);
      break;
    case Tipo::emitir:
      bien = l.pulsos(m.pulsos);
      break;
    case Tipo::escribir:
      // AltGr is accepted here but not in fijarTeclas, since typed text may need it and
      // Conmutador::escribir presses it as right Alt.
      bien = l.combinaciones(m.combinaciones, kMaxPulsos, kModificadoresBase | kAltGr);
      break;
    case Tipo::bloqMayus:
      bien = l.bandera(m.si);
      break;
    case Tipo::opciones:
      // NaN fails the comparison; a deadline past the maximum is cut by the service.
      bien = l.tomar(m.plazo) && m.plazo >= 0 && std::isfinite(m.plazo);
      break;
    case Tipo::pedido: {
      Pedido& p = m.pedido;
      // The order must stay that of the builder pedido, as nothing in the bytes names the fields.
      bien = l.tomar(p.id) && l.tomar(p.generacion) && l.tecla(p.tecla) &&
             l.modificadores(p.modificadores) && l.tomar(p.tiempo) && l.tomar(p.dispositivo) &&
             l.bandera(p.repeticion);
      break;
    }
    case Tipo::oido:
      bien =
          l.tecla(m.oido.tecla) && l.bandera(m.oido.abajo) && l.modificadores(m.oido.modificadores);
      break;
    case Tipo::registro:
      bien = l.texto(m.texto);
      break;
    case Tipo::estado:
      bien = l.tomar(m.estado.teclados) && l.bandera(m.estado.panico);
      break;
    default:
      error = "un mensaje de tipo " + std::to_string(tipo) + ", que no se conoce";
      return std::nullopt;
  }
  // Left-over bytes are an error too: a veredicto is 1 + 8 + 1 = 10 bytes, and an eleventh refuses
  // it.
  if (!bien || !l.vacio()) {
    error = "un mensaje de tipo " + std::to_string(tipo) + " mal formado";
    return std::nullopt;
  }
  return m;
}

// Gives a non-blocking descriptor that the caller must close, or -1 with the reason in error.
int conectar(std::string_view ruta, std::string& error) {
  sockaddr_un direccion{};
  direccion.sun_family = AF_UNIX;
  // The structure is zeroed and the path must be shorter than sun_path, so a terminating zero
  // always remains; with Linux's 108 bytes the longest path is 107.
  if (ruta.empty() || ruta.size() >= sizeof direccion.sun_path) {
    error = "la ruta del socket no es válida: " + std::string(ruta);
    return -1;
  }
  std::memcpy(direccion.sun_path, ruta.data(), ruta.size());
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("no se pudo crear el socket: ") + std::strerror(errno);
    return -1;
  }
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion);
  } while (r != 0 && errno == EINTR);
  // EINPROGRESS is no failure: the descriptor is returned with the connection still pending. Other
  // errors, among them the EAGAIN of a full backlog, end the attempt.
  if (r != 0 && errno != EINPROGRESS) {
    // The text is built before close, which may overwrite errno.
    error = "no se pudo conectar con " + std::string(ruta) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace tramola::protocolo_entrada
