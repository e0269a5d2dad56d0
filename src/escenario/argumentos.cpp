/*
 * Validates and converts the arguments of one scenario action, refusing bad input through
 * `rechazar`, whose Rechazo ends the reading of the scenario. Unknown keys are refused on
 * construction, while missing keys and wrong kinds surface when a getter asks for them. The
 * getters go through `valor`, and `evento` nests a second Argumentos so that errors inside the
 * object carry the longer path.
 */
#include "escenario/argumentos.h"

#include <algorithm>
#include <limits>

#include "backends/sim/evento_mac.h"
#include "escenario/lectura.h"
#include "platform/teclado.h"

namespace tramola::escenario {

Argumentos::Argumentos(const Diccionario& args, std::string donde,
                       std::initializer_list<const char*> permitidas)
    : args_(args), donde_(std::move(donde)) {
  for (const auto& [clave, v] : args_) {
    const std::string& k = clave;  // Clang 14 lets no lambda capture a structured binding
    if (std::find_if(permitidas.begin(), permitidas.end(), [&](const char* p) { return k == p; }) ==
        permitidas.end()) {
      rechazar(donde_ + (permitidas.size() == 0 ? ": esta acción no lleva argumentos"
                                                : ": clave desconocida \"" + k + "\""));
    }
  }
}

// The reference points into the caller's dictionary, which is held by reference and must outlive
// this object.
const Valor& Argumentos::valor(const char* clave) const {
  auto it = args_.find(clave);
  if (it == args_.end()) rechazar(donde_ + ": falta \"" + clave + "\"");
  return it->second;
}

bool Argumentos::booleano(const char* clave) const {
  const bool* b = valor(clave).como<bool>();
  if (!b) rechazar(donde(clave) + ": se esperaba true o false");
  return *b;
}

std::int64_t Argumentos::entero(const char* clave, std::int64_t minimo, std::int64_t maximo) const {
  const std::int64_t* n = valor(clave).como<std::int64_t>();
  // Both limits are inclusive, and a value of another kind is refused rather than converted.
  if (!n || *n < minimo || *n > maximo) {
    rechazar(donde(clave) + ": se esperaba un entero de " + std::to_string(minimo) + " a " +
             std::to_string(maximo));
  }
  return *n;
}

std::string Argumentos::texto(const char* clave) const {
  const std::string* s = valor(clave).como<std::string>();
  if (!s) rechazar(donde(clave) + ": se esperaba un texto");
  return *s;
}

char16_t Argumentos::caracter(const char* clave) const {
  std::string s = texto(clave);
  // Unsigned, so bytes from 0x80 up don't turn negative in the masks and shifts.
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  char32_t c = 0;
  if (s.size() == 1 && b(0) < 0x80) {
    c = b(0);
  } else if (s.size() == 2 && (b(0) & 0xE0) == 0xC0) {
    // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, "é".
    c = ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  } else if (s.size() == 3 && (b(0) & 0xF0) == 0xE0) {
    c = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
  }
  // `c` is still 0 for empty text, several characters or a four-byte sequence, which would need
  // two UTF-16 units. A NUL character is refused too, as are surrogate halves.
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
    rechazar(donde(clave) + ": se esperaba un solo carácter (una unidad UTF-16)");
  return static_cast<char16_t>(c);
}

Evento Argumentos::evento(const char* clave) const {
  const Diccionario* d = valor(clave).como<Diccionario>();
  if (!d) rechazar(donde(clave) + ": se esperaba un objeto");
  Argumentos a(*d, donde(clave), {"codigo", "banderas", "repeticion", "marcada"});
  if (!a.tiene("codigo")) rechazar(donde(clave) + ": falta \"codigo\"");
  sim::EventoMac e;
  e.tipo = tipo_evento::kTeclaAbajo;
  e.codigoTecla = a.entero("codigo", 0, 0xFFFF);
  // Negative flags are refused before the cast to unsigned, so bit 63 can't be set from a
  // scenario.
  if (a.tiene("banderas"))
    e.banderas = static_cast<std::uint64_t>(
        a.entero("banderas", 0, std::numeric_limits<std::int64_t>::max()));
  if (a.tiene("repeticion")) e.autorepeticion = a.booleano("repeticion");
  // This is the mark `ejecutar` sets as `marcaPropia`; `false` acts like leaving the key out.
  if (a.tiene("marcada") && a.booleano("marcada")) e.datosUsuario = kMarcaPropia;
  return sim::eventoDeMac(e);
}

Argumentos argumentos(const Diccionario& args, const std::string& donde,
                      std::initializer_list<const char*> permitidas) {
  return Argumentos(args, donde + ".args", permitidas);
}

}  // namespace tramola::escenario
