// Input entering the event stream (keys, modifier changes, media keys, mouse buttons, scrolling,
// the system's trackpad gestures), which passes Tramola's taps as on the real platform; and the
// HID utility behind Caps Lock. Steps give events in the Mac's form (sim::EventoMac), which the
// stream takes in its own terms and writes back in the transcript as they were given.

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

#include "engine/bloq_mayus.h"
#include "engine/despacho_teclas.h"
#include "escenario/extension.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola::escenario {
namespace {

// Also the upper limit for the momentum phase in scroll.
constexpr std::int64_t kCodigoMaximo = 0xFFFF;
// Flags are read as a signed 64-bit integer and then cast to unsigned. With the minimum of 0 set
// in campoEntero, the cast cannot change the value; bit 63 is the one flag a scenario cannot give.
constexpr std::int64_t kBanderasMaximas = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kTipoMultimediaMaximo = 0xFFFF;
constexpr std::size_t kTextoMaximo = 32;  // UTF-16 units: far more than one key types

// A missing key gives `omision` as it stands, without a range check. A key that is present goes to
// entero with a minimum of 0, so an explicit null counts as a value to be read and not as a
// missing key.
std::int64_t campoEntero(const json& v, const char* clave, const std::string& donde,
                         std::int64_t maximo, std::int64_t omision) {
  return v.contains(clave) ? entero(v[clave], donde + "." + clave, 0, maximo) : omision;
}

// A missing key reads as false; the short-circuit keeps booleano from being asked about a key that
// is not there.
bool campoBooleano(const json& v, const char* clave, const std::string& donde) {
  return v.contains(clave) && booleano(v[clave], donde + "." + clave);
}

// The mark travels in the event's user data: kMarcaPropia when the step says "marcada": true, 0
// otherwise.
std::int64_t marca(const json& v, const std::string& donde) {
  return campoBooleano(v, "marcada", donde) ? kMarcaPropia : 0;
}

// UTF-8 to UTF-16, refusing what is not well-formed.
std::u16string utf16(const std::string& s, const std::string& donde) {
  std::u16string r;
  // The checks below call mal() and go straight on, which relies on rechazar not returning. If it
  // did return, a length of 0 would leave `i` where it is and the loop would not end.
  auto mal = [&] { rechazar(donde + ": texto UTF-8 mal formado"); };
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length of the sequence. 0 stands for a byte that
    // cannot start one: a continuation byte (0x80 to 0xBF) or anything from 0xF8 up.
    int largo = b < 0x80             ? 1
                : (b & 0xE0) == 0xC0 ? 2
                : (b & 0xF0) == 0xE0 ? 3
                : (b & 0xF8) == 0xF0 ? 4
                                     : 0;
    if (largo == 0 || i + largo > s.size()) mal();
    // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For "é" (C3 A9), 0xC3 & 0x1F is 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    char32_t c = largo == 1 ? b : b & (0xFF >> (largo + 1));
    for (int k = 1; k < largo; ++k) {
      auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) mal();
      c = (c << 6) | (cont & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. It refuses overlong
    // forms, such as C0 AF, which decodes to 0x2F although two bytes start at 0x80. The same test
    // refuses surrogates and values past U+10FFFF.
    static constexpr char32_t kMinimos[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimos[largo] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) mal();
    if (c >= 0x10000) {
      // Above U+FFFF the character becomes a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
      // upper ten bits (0x3D) give D83D and its lower ten (0x200) give DE00.
      c -= 0x10000;
      r += static_cast<char16_t>(0xD800 + (c >> 10));
      r += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      r += static_cast<char16_t>(c);
    }
    i += static_cast<std::size_t>(largo);
  }
  // Measured after conversion, so a character that needs a surrogate pair counts as two: 16 of
  // them fit, 17 do not.
  if (r.size() > kTextoMaximo) {
    rechazar(donde + ": más de " + std::to_string(kTextoMaximo) + " unidades UTF-16");
  }
  return r;
}

// The event is complete before this is called, so the returned Hecho has nothing left to check and
// just injects it into the run's event stream. It owns its copy, which lets it run after the JSON
// it came from is gone.
Hecho entrar(sim::EventoMac e) {
  return [e = std::move(e)](Corrida& c) { c.e.eventos.inyectar(e); };
}

// Enters a key-down alone; no key-up follows. "codigo" is required, while the flags default to 0,
// the repeat and the mark to false, and the text is left as EventoMac has it.
Hecho tecla(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"codigo", "banderas", "repeticion", "marcada", "texto"}, donde);
  if (!v.contains("codigo")) rechazar(donde + ": falta \"codigo\"");
  sim::EventoMac e;
  e.tipo = tipo_evento::kTeclaAbajo;
  e.codigoTecla = entero(v["codigo"], donde + ".codigo", 0, kCodigoMaximo);
  e.banderas = static_cast<std::uint64_t>(campoEntero(v, "banderas", donde, kBanderasMaximas, 0));
  e.autorepeticion = campoBooleano(v, "repeticion", donde);
  e.datosUsuario = marca(v, donde);
  if (v.contains("texto")) e.texto = utf16(cadena(v["texto"], donde + ".texto"), donde + ".texto");
  return entrar(std::move(e));
}

// Unlike in tecla, "banderas" is required, even when it is 0: the event type is the same for
// pressing and releasing a modifier, so the flags are what tells them apart.
Hecho modificadores(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"codigo", "banderas"}, donde);
  if (!v.contains("codigo") || !v.contains("banderas"))
    rechazar(donde + ": se esperaba {\"codigo\": …, \"banderas\": …}");
  sim::EventoMac e;
  e.tipo = tipo_evento::kModificadores;
  e.codigoTecla = entero(v["codigo"], donde + ".codigo", 0, kCodigoMaximo);
  e.banderas = static_cast<std::uint64_t>(campoEntero(v, "banderas", donde, kBanderasMaximas, 0));
  return entrar(std::move(e));
}

// A media key has no key code here. It enters as a system-defined event of the auxiliary-keys
// subtype, with the key's type, its state and the repeat packed together into data1.
Hecho especial(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"tipo", "estado", "repeticion", "marcada"}, donde);
  if (!v.contains("tipo") || !v.contains("estado"))
    rechazar(donde + ": se esperaba {\"tipo\": …, \"estado\": \"abajo\" o \"arriba\"}");
  auto tipo =
      static_cast<std::uint32_t>(entero(v["tipo"], donde + ".tipo", 0, kTipoMultimediaMaximo));
  std::string estado = cadena(v["estado"], donde + ".estado");
  if (estado != "abajo" && estado != "arriba")
    rechazar(donde + ".estado: se esperaba \"abajo\" o \"arriba\"");
  sim::EventoMac e;
  e.tipo = mac::kTipoDefinidoPorSistema;
  e.subtipo = mac::kSubtipoTeclasAuxiliares;
  e.data1 = mac::data1TeclaAuxiliar(tipo, estado == "abajo", campoBooleano(v, "repeticion", donde));
  e.data2 = -1;
  // The flags are derived from data1, so data1 has to be filled in first.
  e.banderas = static_cast<std::uint64_t>(mac::estadoTeclaAuxiliar(e.data1));
  e.datosUsuario = marca(v, donde);
  return entrar(std::move(e));
}

// A button event needs a position, so "x" and "y" are required along with the name of the event.
// The left button leaves `boton` at its default; the other two set it.
Hecho raton(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"evento", "x", "y", "banderas"}, donde);
  if (!v.contains("evento") || !v.contains("x") || !v.contains("y"))
    rechazar(donde + ": se esperaba {\"evento\": …, \"x\": …, \"y\": …}");
  std::string cual = cadena(v["evento"], donde + ".evento");
  sim::EventoMac e;
  if (cual == "abajo") {
    e.tipo = tipo_evento::kIzquierdoAbajo;
  } else if (cual == "arriba") {
    e.tipo = tipo_evento::kIzquierdoArriba;
  } else if (cual == "derecho") {
    e.tipo = tipo_evento::kDerechoAbajo;
    e.boton = 1;
  } else if (cual == "otro") {
    e.tipo = tipo_evento::kOtroAbajo;
    e.boton = 2;
  } else {
    rechazar(donde + ".evento: se esperaba \"abajo\", \"arriba\", \"derecho\" u \"otro\"");
  }
  // The coordinates may be negative, since a screen can lie to the left of or above the main one;
  // beyond kCoordenadaMaxima in either direction they are refused.
  e.ubicacion.x = acotado(v["x"], donde + ".x", -kCoordenadaMaxima, kCoordenadaMaxima, " puntos");
  e.ubicacion.y = acotado(v["y"], donde + ".y", -kCoordenadaMaxima, kCoordenadaMaxima, " puntos");
  e.banderas = static_cast<std::uint64_t>(campoEntero(v, "banderas", donde, kBanderasMaximas, 0));
  return entrar(std::move(e));
}

// Sets the momentum phase and no distance or position, so the phase is all that two scroll steps
// can differ in. Without "momentum" it is 0.
Hecho scroll(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"momentum"}, donde);
  sim::EventoMac e;
  e.tipo = tipo_evento::kRueda;
  e.faseMomentum = campoEntero(v, "momentum", donde, kCodigoMaximo, 0);
  return entrar(std::move(e));
}

// The step's value is the event type number itself, not an object. Both ends of the range, kGesto
// and kDeslizamiento, are accepted.
Hecho gestoSistema(const json& v, const std::string& donde) {
  auto tipo = entero(v, donde, tipo_evento::kGesto, tipo_evento::kDeslizamiento);
  sim::EventoMac e;
  e.tipo = static_cast<std::uint32_t>(tipo);
  return entrar(std::move(e));
}

// The key actions, one reader per name of the engine's table: the arguments it takes, and the
// action as the key dispatch would queue it.
void agregarAccionesTeclas(Extension& x) {
  // The table can hold several rows with one name, told apart by `valorFijo`. The first row of a
  // name registers the reader and the later ones are skipped here, to be looked at inside it.
  std::set<std::string_view> nombres;
  for (const auto& d : descripcionesAccionesTeclas()) {
    if (!nombres.insert(d.nombre).second) continue;
    // The reader captures this view and not a copy of the text, so the table's names must outlive
    // the extension.
    const std::string_view nombre = d.nombre;
    x.acciones[std::string(nombre)] = [nombre](const Diccionario& args,
                                               const std::string& donde) -> Hecho {
      // The row is looked up again by name when the reader runs. Dereferencing the result of
      // find_if counts on the table still holding the name it was registered under.
      const auto filas = descripcionesAccionesTeclas();
      const auto& primera = *std::find_if(filas.begin(), filas.end(),
                                          [&](const auto& f) { return f.nombre == nombre; });
      AccionTecla accion = primera.accion;
      std::string texto;
      // The first row decides the shape of the arguments for its name: a boolean that selects
      // among the rows, a text handed to the action, or nothing.
      if (!primera.argumentoFijo.empty()) {
        const std::string clave(primera.argumentoFijo);
        const bool valor = argumentos(args, donde, {clave.c_str()}).booleano(clave.c_str());
        // Picks the row of this name whose `valorFijo` equals the argument. The first row's
        // action, set above, stays if no row has that value.
        for (const auto& f : filas) {
          if (f.nombre == nombre && f.valorFijo == valor) accion = f.accion;
        }
      } else if (!primera.argumentoTexto.empty()) {
        const std::string clave(primera.argumentoTexto);
        texto = argumentos(args, donde, {clave.c_str()}).texto(clave.c_str());
      } else {
        // The result is dropped: the call is made for its check of the arguments, with no key
        // allowed.
        argumentos(args, donde, {});
      }
      // The arguments are settled by now, but the rules and the dispatcher are taken from the
      // application when the step runs, so the action follows the state of that moment.
      return [accion, texto](Corrida& c) {
        c.app->despachador.despacharAccion(c.app->reglasTeclas.accionTecla(accion, texto));
      };
    };
  }
}

}  // namespace

Extension extensionTeclas() {
  Extension x;
  // Leaving the section out, or giving true, changes nothing on the desktop; false takes the
  // utility out of its processes.
  x.secciones["hidutil"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    if (!booleano(v, donde)) e.procesos.quitar(kRutaHidutil);
  };
  // Each reader is registered under the name the step has in the scenario. The number passed to it
  // goes unused, since none of these steps depends on it.
  x.pasos["tecla"] = [](const json& v, double, const std::string& d) { return tecla(v, d); };
  x.pasos["modificadores"] = [](const json& v, double, const std::string& d) {
    return modificadores(v, d);
  };
  x.pasos["especial"] = [](const json& v, double, const std::string& d) { return especial(v, d); };
  x.pasos["raton"] = [](const json& v, double, const std::string& d) { return raton(v, d); };
  x.pasos["scroll"] = [](const json& v, double, const std::string& d) { return scroll(v, d); };
  x.pasos["gestoSistema"] = [](const json& v, double, const std::string& d) {
    return gestoSistema(v, d);
  };
  agregarAccionesTeclas(x);
  // As the settings switch does right after it stores "bloqMayusSinDemora" (false), or as the
  // periodic re-application does (true).
  x.acciones["ajustarBloqMayus"] = [](const Diccionario& args, const std::string& donde) {
    // Read before the action is built, so a wrong argument is refused here and not while the
    // scenario is being played.
    bool soloSiActivo = argumentos(args, donde, {"soloSiActivo"}).booleano("soloSiActivo");
    return despachar("ajustarBloqMayus", args,
                     [soloSiActivo](Aplicacion& a) { a.bloqMayus.ajustar(soloSiActivo); });
  };
  return x;
}

}  // namespace tramola::escenario
