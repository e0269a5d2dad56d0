/*
 * Tells a played scenario as a story in Spanish, from its steps and from the effects in the
 * transcript. relatarPaso and relatoToque turn a step into a function that, given the run, yields
 * its words and the ending to use if nothing comes of it. Narrador prints a step at once but holds
 * back the latest effect, so that equal ones in a row can be counted on one line. The step's
 * ending waits too, until an effect cancels it or the step is closed. Effects without words are
 * dropped, and terminar has to come last to write what is still held.
 */
#include "escenario/relato.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <utility>

#include "backends/sim/multitouch_sim.h"
#include "engine/acciones_gestos.h"
#include "engine/despacho_teclas.h"
#include "escenario/extension.h"
#include "platform/teclado.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola::escenario {
namespace {

using namespace std::string_literals;

// The steps' own time column: "12,15 s" and the spaces that line the words up.
constexpr std::size_t kColumnaTiempo = 10;

// What an input step that Tramola let be comes to.
constexpr const char* kNadaGesto = "nada";
constexpr const char* kNadaTecla = "nada: sigue de largo hacia la aplicación";

// Zero to five are written as words and larger numbers as digits, so 6 gives "6 dedos".
std::string cuantosDedos(std::size_t n) {
  static constexpr std::array<std::string_view, 6> kNumeros{
      "ningún dedo", "un dedo", "dos dedos", "tres dedos", "cuatro dedos", "cinco dedos"};
  if (n < kNumeros.size()) return std::string(kNumeros[n]);
  return std::to_string(n) + " dedos";
}

// Third person plural or singular of the fingers' verb.
std::string verbo(std::size_t dedos, const char* singular, const char* plural) {
  return dedos == 1 ? singular : plural;
}

// The mean of the [x, y] pairs. With no fingers it stays at (0, 0), which avoids dividing by zero.
Punto centro(const json& dedos) {
  Punto c{0, 0};
  for (const auto& d : dedos) {
    c.x += d[0].get<double>();
    c.y += d[1].get<double>();
  }
  if (!dedos.empty()) {
    c.x /= static_cast<double>(dedos.size());
    c.y /= static_cast<double>(dedos.size());
  }
  return c;
}

// A swipe: where the fingers' centre went. y grows away from the person.
std::string relatoGesto(const json& v) {
  const auto& desde = v["desde"];
  std::size_t n = desde.size();
  Punto a = centro(desde), b = centro(v["hasta"]);
  // Both centres are in the pad's normalized coordinates, so the limits below are fractions of the
  // pad and not points on a screen.
  double dx = b.x - a.x, dy = b.y - a.y;
  std::string s = cuantosDedos(n) + " ";
  // Less than a hundredth of the pad on both axes counts as staying still. This has to come first,
  // because the next test would call a movement of 0 on both axes vertical.
  if (std::abs(dx) < 0.01 && std::abs(dy) < 0.01) {
    s += verbo(n, "queda quieto", "quedan quietos");
  } else if (std::abs(dy) >= std::abs(dx)) {
    // The larger axis names the movement, and a tie counts as vertical. From (0.8, 0.2) to (0.8,
    // 0.6), dy is 0.4, so one finger "sube", and its start at x = 0.8 adds the right edge.
    s += dy > 0 ? verbo(n, "sube", "suben") : verbo(n, "baja", "bajan");
    if (a.x >= 0.75) s += " por el borde derecho del trackpad";
  } else {
    s += verbo(n, "se desliza", "se deslizan");
    s += dx > 0 ? " hacia la derecha" : " hacia la izquierda";
  }
  s += " en " + segundos(v["duracion"].get<double>());
  // A missing "levantar" means that the fingers lift, which goes unsaid; just an explicit false is
  // mentioned.
  if (v.contains("levantar") && !v["levantar"].get<bool>())
    s += verbo(n, " y queda apoyado", " y quedan apoyados");
  return s;
}

// A step's key in words; the step gives the Mac's key code and flags.
std::string combinacion(const json& v) {
  // The code is translated to the engine's key before a name is looked up, and the flags to its
  // modifiers. Both "texto" and "banderas" are optional, standing for no characters and no
  // modifiers.
  std::int64_t codigo = v["codigo"].get<std::int64_t>();
  std::string caracteres = v.contains("texto") ? v["texto"].get<std::string>() : "";
  std::uint64_t banderas = v.contains("banderas") ? v["banderas"].get<std::uint64_t>() : 0;
  // A key with no name is named by the code the step gave.
  std::string nombre = nombreConocido(mac::teclaDeMac(codigo), caracteres)
                           .value_or("Tecla " + std::to_string(codigo));
  return escribirCombinacion(mac::modificadoresDeBanderas(banderas), nombre);
}

// A modifier key by itself, and the modifier it sets while held.
struct Modificador {
  std::int32_t tecla;
  std::string_view nombre;
  Modificadores modificador;
};
// Left and right keys share one modifier bit, so the key tells the side and the bit tells whether
// it is held.
constexpr Modificador kModificadores[] = {
    {KEY_LEFTMETA, "⌘", kSuper},  {KEY_RIGHTMETA, "⌘ derecho", kSuper},
    {KEY_LEFTSHIFT, "⇧", kMayus}, {KEY_RIGHTSHIFT, "⇧ derecho", kMayus},
    {KEY_LEFTALT, "⌥", kAlt},     {KEY_RIGHTALT, "⌥ derecho", kAlt},
    {KEY_LEFTCTRL, "⌃", kCtrl},   {KEY_RIGHTCTRL, "⌃ derecho", kCtrl},
    {KEY_FN, "fn", kFn},
};

std::string relatoModificador(const json& v) {
  std::int64_t codigo = v["codigo"].get<std::int64_t>();
  const std::int32_t tecla = mac::teclaDeMac(codigo);
  const Modificadores mods = mac::modificadoresDeBanderas(v["banderas"].get<std::uint64_t>());
  // Checked ahead of the table, which has no row for it: Caps Lock is told as a press whatever the
  // flags say.
  if (tecla == KEY_CAPSLOCK) return "aprieta Bloq Mayús";
  for (const auto& m : kModificadores) {
    if (m.tecla == tecla) {
      // The flags are those the step gives with the change. If the key's own modifier is among
      // them it was pressed, otherwise released: left Shift with kMayus set gives "aprieta ⇧", and
      // with no flags "suelta ⇧".
      return (mods & m.modificador ? "aprieta "s : "suelta "s) + std::string(m.nombre);
    }
  }
  return "cambian los modificadores (tecla " + std::to_string(codigo) + ")";
}

// Empty both when nothing is in front and when the process in front has no application entry;
// relatoTecla then leaves out "con … adelante".
std::string nombreDelFrente(const Corrida& c) {
  if (!c.e.espacio.frente) return {};
  const auto* app = c.e.espacio.app(*c.e.espacio.frente);
  return app ? app->app.nombre : std::string();
}

// Needs the run as well as the step, because the application in front is known just when the key
// is pressed.
std::string relatoTecla(const json& v, const Corrida& c) {
  std::string s = v.contains("repeticion") && v["repeticion"].get<bool>()
                      ? combinacion(v) + " sigue apretada (repetición)"
                      : "aprieta " + combinacion(v);
  if (auto frente = nombreDelFrente(c); !frente.empty()) s += " con " + frente + " adelante";
  return s;
}

// One step can change several things at once. Each key present adds a phrase, in the order of the
// tests and not that of the JSON: a closed lid with "enchufada": false gives "cierra la tapa,
// desenchufa la computadora".
std::string relatoSistema(const json& v) {
  std::vector<std::string> partes;
  if (v.contains("tapa"))
    partes.push_back(v["tapa"] == "cerrada" ? "cierra la tapa" : "abre la tapa");
  if (v.contains("enchufada"))
    partes.push_back(v["enchufada"].get<bool>() ? "enchufa la computadora"
                                                : "desenchufa la computadora");
  if (v.contains("bateria"))
    partes.push_back("la batería queda en " + std::to_string(v["bateria"].get<int>()) + " %");
  if (v.contains("sinUso"))
    partes.push_back("sin uso desde hace " + segundos(v["sinUso"].get<double>()));
  if (v.contains("otraApp"))
    partes.push_back(v["otraApp"].get<bool>() ? "otra aplicación pide que no duerma"
                                              : "ninguna otra aplicación pide que no duerma");
  if (v.contains("pmset")) partes.push_back("cambia la respuesta de pmset");
  std::string s;
  for (const auto& p : partes) s += (s.empty() ? "" : ", ") + p;
  return s.empty() ? "la máquina sigue igual" : s;
}

std::string relatoAccionPedida(const json& v) {
  std::string nombre = v["nombre"];
  if (nombre == "accionBotonVerde") return "click en el botón verde de la ventana";
  if (nombre == "actualizarTapaCerrada") return "la ventana de ajustes avisa el cambio de la tapa";
  return "se pide la acción " + nombre;
}

std::string ruta(std::string url) {
  constexpr std::string_view kArchivo = "file://";
  if (url.starts_with(kArchivo)) url.erase(0, kArchivo.size());
  std::string r;
  for (std::size_t i = 0; i < url.size(); ++i) {
    unsigned int c = 0;
    // Two characters must follow the percent sign, or it is copied as it is. Decoding goes byte by
    // byte, so the UTF-8 bytes of an accented letter, as in "%C3%A9", come together again in the
    // result.
    if (url[i] == '%' && i + 2 < url.size() && std::sscanf(url.c_str() + i + 1, "%2x", &c) == 1) {
      r += static_cast<char>(c);
      i += 2;
    } else {
      r += url[i];
    }
  }
  return r;
}

// A missing key and a value that is not a string both give an empty text, so callers can build a
// sentence without checking first.
std::string texto(const json& j, const char* clave) {
  return j.contains(clave) && j[clave].is_string() ? j[clave].get<std::string>() : std::string();
}

// What an action does, for the actions whose effects are all internal lines.
std::optional<std::string> relatoAccion(const std::string& nombre, const json& args) {
  // The engine's own words have priority; the branches below are tried when it has none. If
  // nothing matches, the result is nullopt and the narrator treats the action as internal.
  if (args.is_object()) {
    Diccionario a = diccionario(args, "args");
    // The transcript gives a media key as the Mac's type; the engine's words go by its key.
    if (nombre == nombreAccion(TeclaMultimedia{}) && a.contains("tipo")) {
      // Changes the copy `a` and leaves `args` alone, so the fallback further down can still show
      // the Mac's number for a key the engine has no words for.
      if (const auto* tipo = a.at("tipo").como<std::int64_t>()) {
        a["tipo"] = Valor(mac::teclaDeMultimedia(static_cast<std::uint32_t>(*tipo)));
      }
    }
    if (auto p = palabrasAccion(nombre, a); !p.empty()) return std::string(p);
  }
  if (nombre == nombreAccion(TeclaMultimedia{}) && args.contains("tipo"))
    return "tecla multimedia " + std::to_string(args["tipo"].get<std::uint32_t>());
  for (const auto& d : descripcionesAccionesTeclas()) {
    if (d.nombre != nombre || d.palabras.empty()) continue;
    // Rows that share a name differ in `valorFijo`, so the argument has to agree with the row
    // before its words are used. A missing argument counts as false.
    if (!d.argumentoFijo.empty()) {
      const std::string clave(d.argumentoFijo);
      const bool valor = args.contains(clave) && args[clave].get<bool>();
      if (valor != d.valorFijo) continue;
    }
    std::string s(d.palabras);
    if (!d.argumentoTexto.empty()) s += " " + texto(args, std::string(d.argumentoTexto).c_str());
    return s;
  }
  if (nombre == "accionBotonVerde")
    return "la ventana llena la pantalla sin pasar a pantalla completa";
  if (nombre == "pulsarBoton") return "aprieta el botón que descarta el cartel";
  if (nombre == "actualizarTapaCerrada") return "le pasa al ayudante el ajuste de la tapa";
  return std::nullopt;
}

// A settings value as a person writes it: a dictionary as "clave = valor" pairs.
std::string valorCorto(const json& v) {
  std::string s;
  // A string by itself goes in quotation marks, but one inside a dictionary does not, and an empty
  // dictionary reads "nada". Numbers, booleans, lists and null appear as JSON.
  if (v.is_string()) {
    s = "«" + v.get<std::string>() + "»";
  } else if (v.is_object()) {
    for (const auto& [k, x] : v.items())
      s += (s.empty() ? "" : ", ") + k + " = " + (x.is_string() ? x.get<std::string>() : x.dump());
    if (s.empty()) s = "nada";
  } else {
    s = v.dump();
  }
  constexpr std::size_t kLargo = 60;
  if (s.size() > kLargo) s = s.substr(0, kLargo) + "…";
  return s;
}

// Code points, for lining up text with accents and symbols.
std::size_t ancho(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes (10xxxxxx) are not counted, so "ningún" measures 6 although it takes 7
  // bytes.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The start of a line of the story: its time, or blanks, up to the words.
std::string columna(const std::string& tiempo) {
  // "12,15 s" is 7 wide and gets 3 spaces to reach the column. A time as wide as the column or
  // wider still gets one, so that it does not run into the words.
  std::size_t n = ancho(tiempo);
  return "  " + tiempo + std::string(n < kColumnaTiempo ? kColumnaTiempo - n : 1, ' ');
}

// What Tramola did, as a line of the story; none for an internal line.
std::optional<std::string> relatarEfecto(const sim::Efecto& ef) {
  const auto& c = ef.campos;
  const std::string& q = ef.que;
  if (q == "accion") return relatoAccion(texto(c, "nombre"), c.value("args", json::object()));
  if (q == "log") {
    std::string t = texto(c, "texto");
    constexpr std::string_view kTramola = "Tramola: ";
    // The prefix has to go before the comparison below, which expects the bare message.
    if (t.starts_with(kTramola)) t.erase(0, kTramola.size());
    // The simulated machine names its trackpad framework, which says nothing to a person.
    if (t == sim::kSinMultitouch) return "los trackpads todavía no se pueden leer";
    return "registro: " + t;
  }
  if (q == "tragado") {
    namespace te = tipo_evento;
    // An event without a type reads as 0 and falls through to the general sentence.
    auto tipo = c.contains("evento") ? c["evento"].value("tipo", 0u) : 0u;
    if (tipo == te::kTeclaAbajo || tipo == te::kTeclaArriba)
      return "se queda con la tecla: no llega a la aplicación";
    if (tipo == te::kRueda) return "se queda con el desplazamiento: no llega a la aplicación";
    return "se queda con el evento: no llega a la aplicación";
  }
  // A clipboard line without "urls" passes this test by and ends up as an internal line.
  if (q == "portapapeles" && c.contains("urls")) {
    std::string s = "copia al portapapeles";
    for (const auto& u : c["urls"]) s += " " + ruta(u.get<std::string>());
    return s;
  }
  if (q == "globo") {
    std::string s = "muestra el globo «" + texto(c, "titulo") + "»";
    if (auto d = texto(c, "detalle"); !d.empty()) s += ": " + d;
    return s;
  }
  if (q == "abrir") return "abre " + ruta(texto(c, "url"));
  if (q == "abrirApp") return "abre la aplicación " + texto(c, "bundle");
  if (q == "ayudante") return "el ayudante: " + texto(c, "texto");
  if (q == "ajuste") return "guarda el ajuste " + texto(c, "clave");
  if (q == "alerta") return "muestra la alerta «" + texto(c, "mensaje") + "»";
  if (q == "ventana") {
    auto accion = texto(c, "accion");
    // "crear" gets no line of its own: a window is created hidden, and it is showing it that a
    // person would notice.
    if (accion == "mostrar") return "muestra la ventana «" + texto(c, "titulo") + "»";
    if (accion == "cerrar") return "cierra la ventana «" + texto(c, "titulo") + "»";
    return std::nullopt;
  }
  if (q == "terminar") return "termina";
  // Anything not named above is internal and adds nothing to the story.
  return std::nullopt;
}

// Words that do not depend on the moment they are said.
RelatoPaso fijo(std::string texto, std::string siNada = {}) {
  // The words are composed now and copied on each call; the run is ignored. An empty `siNada`
  // means that the step ends in silence when nothing follows it.
  return [r = Relato{std::move(texto), std::move(siNada)}](const Corrida&) { return r; };
}

}  // namespace

// Rounds to hundredths and drops trailing zeros: 12.15 gives "12,15 s" and 3 gives "3 s". The
// fixed two decimals guarantee a point in the text, which stops the loop before it reaches the
// integer part, so 100 does not lose its zeros.
std::string segundos(double t) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(2) << std::round(t * 100) / 100;
  std::string r = s.str();
  while (r.back() == '0') r.pop_back();
  if (r.back() == '.') r.pop_back();
  if (auto punto = r.find('.'); punto != std::string::npos) r[punto] = ',';
  return r + " s";
}

// The two times serve just to give how long the tap lasts; the moment it happens is written by
// Narrador::paso.
RelatoPaso relatoToque(std::size_t dedos, double desde, double hasta) {
  return fijo(cuantosDedos(dedos) + verbo(dedos, " toca", " tocan") + " el trackpad y " +
                  verbo(dedos, "se levanta", "se levantan") + " en " + segundos(hasta - desde),
              kNadaGesto);
}

// Fields are read without checking that they exist or have the right type, so `v` must already
// have been accepted by the step's own reader. Input steps carry an ending for when nothing
// happens and the others do not. For "parte" the result is an empty function, which the caller
// must test before calling.
RelatoPaso relatarPaso(const std::string& tipo, const json& v) {
  if (tipo == "cuadro") {
    // The step's value is the list of fingers on the pad, so its size is their number and an empty
    // list means that all have lifted.
    std::size_t n = v.size();
    if (n == 0) return fijo("los dedos se levantan del trackpad", kNadaGesto);
    return fijo(cuantosDedos(n) + verbo(n, " se apoya", " se apoyan") + " en el trackpad",
                kNadaGesto);
  }
  if (tipo == "gesto") return fijo(relatoGesto(v), kNadaGesto);
  if (tipo == "tecla")
    return [v](const Corrida& c) { return Relato{relatoTecla(v, c), kNadaTecla}; };
  if (tipo == "modificadores") return fijo(relatoModificador(v), kNadaTecla);
  if (tipo == "scroll") return fijo("desplaza con dos dedos", kNadaTecla);
  if (tipo == "raton") return fijo("usa el mouse (" + texto(v, "evento") + ")", kNadaTecla);
  if (tipo == "especial") return fijo("una tecla multimedia, " + texto(v, "estado"), kNadaTecla);
  if (tipo == "ajuste")
    return fijo("cambia el ajuste " + texto(v, "clave") + " a " + valorCorto(v["valor"]));
  if (tipo == "accion") return fijo(relatoAccionPedida(v));
  if (tipo == "despertar") return fijo("la computadora despierta del reposo");
  if (tipo == "trackpads") {
    int n = v.get<int>();
    if (n == 0) return fijo("se desconectan los trackpads");
    return fijo(n == 1 ? "queda un trackpad conectado"
                       : "quedan " + std::to_string(n) + " trackpads conectados");
  }
  if (tipo == "permiso")
    return fijo(v.get<bool>() ? "concede el permiso de Accesibilidad"
                              : "quita el permiso de Accesibilidad");
  if (tipo == "motor")
    return fijo(v == "detener" ? "Tramola deja de escuchar" : "Tramola vuelve a escuchar");
  if (tipo == "frente") {
    // Null means that no application is in front; otherwise the value is a process id, whose name
    // is looked up when the words are asked for.
    if (v.is_null()) return fijo("ninguna aplicación queda adelante");
    // Said before the step runs: the application named is the one coming to the front.
    return [pid = v.get<std::int32_t>()](const Corrida& c) {
      const auto* app = c.e.espacio.app(pid);
      return Relato{(app ? app->app.nombre : "otra aplicación") + " pasa adelante", {}};
    };
  }
  if (tipo == "sistema") return fijo(relatoSistema(v));
  if (tipo == "salir") return fijo("elige Salir");
  if (tipo == "menu") return fijo("abre el menú de Tramola");
  if (tipo == "cerrarVentana") return fijo("cierra una ventana de Tramola");
  // `parte` says itself through its line; a kind with no words yet is named.
  if (tipo == "parte") return nullptr;
  return fijo("paso " + tipo);
}

void Narrador::titulo(const std::string& texto) {
  // Whatever the previous step still holds belongs above the heading, so it is written out first.
  cerrarPaso();
  if (!primerTitulo_) salida_ << '\n';
  primerTitulo_ = false;
  conTitulo_ = true;
  salida_ << texto << '\n';
  std::string raya;
  // One dash for each code point, so that a title with accents is not underlined past its end.
  for (std::size_t i = 0; i < ancho(texto); ++i) raya += "─";
  salida_ << raya << '\n';
}

void Narrador::paso(double t, const Relato& relato) {
  // A step without words leaves the previous one open, and later effects still count as following
  // from that one.
  if (relato.texto.empty()) return;
  // Has to come before tPaso_ and siNada_ change: the held effect is timed against the old step,
  // and the old ending would otherwise be lost.
  cerrarPaso();
  if (!conTitulo_) titulo("Al arrancar");
  tPaso_ = t;
  siNada_ = relato.siNada;
  salida_ << columna(segundos(t)) << relato.texto << '\n';
}

// At most one of the two is written. An effect that is held has already cleared `siNada_`, and a
// new step sets it just after writing out the held effect.
void Narrador::cerrarPaso() {
  escribirPendiente();
  if (!siNada_.empty()) salida_ << columna("") << "→ " << siNada_ << '\n';
  siNada_.clear();
}

void Narrador::efecto(const sim::Efecto& ef) {
  if (ef.que == "parte") {
    // The heading goes first because it writes out the held effect, which still has to be timed
    // against the step that tPaso_ names.
    titulo(ef.campos.value("titulo", ""));
    // A heading starts a new part of the story: nothing after it belongs to the step before.
    tPaso_.reset();
    return;
  }
  if (ef.que == "estadoAyudante") {
    // The status is remembered and not told; it serves to recognise the log line that repeats it.
    // The test for an empty status below matters because every text ends with an empty string.
    estadoAyudante_ = ef.campos.value("linea", "");
    return;
  }
  // The log line that repeats the helper's status adds nothing to it.
  if (ef.que == "log" && !estadoAyudante_.empty() &&
      ef.campos.value("texto", "").ends_with(estadoAyudante_)) {
    return;
  }
  auto texto = relatarEfecto(ef);
  // Returns before `siNada_` is touched, so an internal line does not count as something coming of
  // the step.
  if (!texto) return;
  // What comes a while after an input step did not come of it.
  if (tPaso_ && ef.t - *tPaso_ >= 1) cerrarPaso();
  // The held line keeps the time of its first occurrence and counts the rest. An effect a second
  // or more after the step finds nothing held, since the step was just closed, so such late
  // effects are written one by one.
  if (pendiente_ && pendiente_->texto == *texto) {
    ++pendiente_->veces;
    return;
  }
  // A different effect pushes out the held one and takes its place. Clearing `siNada_` is what
  // keeps the step from ending with "nada".
  escribirPendiente();
  siNada_.clear();
  pendiente_ = Pendiente{ef.t, std::move(*texto), 1};
}

void Narrador::escribirPendiente() {
  if (!pendiente_) return;
  Pendiente p = std::move(*pendiente_);
  // Emptied before the call to titulo, which closes the step and so comes back here; finding
  // nothing held, that inner call returns at once and the line is not written twice.
  pendiente_.reset();
  if (!conTitulo_) titulo("Al arrancar");
  // Said with the step when it follows from it; with its own time when it comes later.
  std::string tiempo;
  // The same one-second limit as in efecto. After a step at 3 s, an effect at 3.4 s is written
  // with blanks for its time, while one at 4.2 s shows "4,2 s".
  if (!tPaso_ || p.t - *tPaso_ >= 1) tiempo = segundos(p.t);
  salida_ << columna(tiempo) << "→ " << p.texto;
  if (p.veces > 1) salida_ << " (" << p.veces << " veces)";
  salida_ << '\n';
}

// The last effect, or the last step's ending, is still held when the story ends and would be
// missing without this call.
void Narrador::terminar() {
  cerrarPaso();
}

}  // namespace tramola::escenario
