/*
 * Feeds recorded input events through the assembler and the recogniser, and turns each finished
 * touch sequence into a Decision and then into text. A completed frame sets the replay clock and
 * goes to the recogniser, whose fired actions gather in a collector; the frame without fingers
 * that ends a sequence empties that collector into a Decision for the callback. The report side
 * keeps only text and counters, so its summary can be asked for at any moment. terminar() belongs
 * after the last evento(), or a sequence still open then gives no decision.
 */
#include "grabacion/reproduccion.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ajustes/esquema_ajustes.h"
#include "json/valor_json.h"

namespace tramola::grabacion {
namespace {

std::string cifra(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// To the thousandth, and never "-0".
double redondear(double v) {
  // round(-0.4) is -0.0 and stays so after the division; adding +0.0 makes it 0.0 and changes no
  // other value.
  return std::round(v * 1000) / 1000 + 0.0;
}
double redondearMicro(double v) {
  return std::round(v * 1e6) / 1e6 + 0.0;
}

std::string cantidad(std::size_t n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

// A gesture in a reason: its setting, and what it is called.
struct NombreGesto {
  std::string_view clave;
  const char* nombre;
};
NombreGesto nombreGesto(Gesto g) {
  switch (g) {
    case Gesto::clickMedio:
      return {ajuste::gestoClickMedio.clave, "el click del medio"};
    case Gesto::pausa:
      return {ajuste::gestoPausa.clave, "la pausa"};
    case Gesto::volumen:
      return {ajuste::gestoVolumen.clave, "el volumen"};
    case Gesto::brillo:
      return {ajuste::gestoBrillo.clave, "el brillo"};
    case Gesto::canciones:
      return {ajuste::gestoCanciones.clave, "el cambio de canción"};
    case Gesto::missionControl:
      return {ajuste::gestoMissionControl.clave, "la vista de ventanas"};
    // Gives empty strings and not a null `nombre`, since motivo() concatenates it.
    case Gesto::ninguno:
      break;
  }
  return {"", ""};
}

// "teclaMultimedia 0": the engine's name and arguments.
std::string nombreConArgumentos(const AccionGesto& a) {
  std::string s(nombreAccion(a));
  // Only the values are written, as JSON; the argument names are dropped.
  for (const auto& [k, v] : argumentosAccion(a)) s.append(" ").append(valorAJson(v).dump());
  return s;
}

// "3 × volumen + (teclaMultimedia 0)": the same action fired in a row, once.
std::string accionesLegibles(const std::vector<AccionGesto>& acciones) {
  std::string s;
  // Groups only neighbours: A A B A reads "2 × A, B, A", which keeps the firing order. `j` always
  // passes `i` at least once, as an action equals itself, so the loop advances.
  for (std::size_t i = 0; i < acciones.size();) {
    std::size_t j = i;
    while (j < acciones.size() && acciones[j] == acciones[i]) ++j;
    if (i) s += ", ";
    if (j - i > 1) s += std::to_string(j - i) + " × ";
    const auto palabras = palabrasAccion(acciones[i]);
    if (palabras.empty()) {
      s += nombreConArgumentos(acciones[i]);
    } else {
      s.append(palabras).append(" (").append(nombreConArgumentos(acciones[i])).append(")");
    }
    i = j;
  }
  return s;
}

}  // namespace

// `medida` and `limite` change meaning with the rule: seconds for a slow touch, a distance for
// drift or a short travel, an x position for the brightness zone. A new rule needs its own case,
// or its reason comes out empty.
std::string motivo(const RegistroToque& t) {
  const std::string n = std::to_string(t.dedos);
  const NombreGesto g = nombreGesto(t.gesto);
  switch (t.regla) {
    case Regla::ninguna:
      return "";
    case Regla::pocosDedos:
      return "con " + n + (t.dedos == 1 ? " dedo" : " dedos") + " no hay gesto";
    case Regla::cincoDedos:
      return "con cinco dedos o más no hay gesto";
    case Regla::cambioDedos:
      return "se movieron con menos de " + n +
             " dedos, y con menos dedos que los más apoyados no se decide nada";
    case Regla::interruptorApagado:
      return std::string(g.clave) + " está apagado";
    case Regla::lento:
      return "demasiado lento para un toque: " + cifra(t.medida) +
             " s desde que se apoyó el dedo " + n + " (hasta " + cifra(t.limite) + " s)";
    case Regla::deriva:
      return "se corrió " + cifra(t.medida) + ", más que los " + cifra(t.limite) +
             " que admite un toque";
    case Regla::fueraZonaBrillo:
      return "empezó en x " + cifra(t.medida) + ", fuera de la zona de brillo (desde x " +
             cifra(t.limite) + "), y " + std::string(g.clave) + " está apagado";
    case Regla::recorridoCorto:
      return "recorrió " + cifra(t.medida) + "; " + g.nombre + " pide " + cifra(t.limite);
    case Regla::sinGesto:
      return "tres dedos de costado no son un gesto";
  }
  return "";
}

// The recogniser receives this object's clock and collector, so both must stay declared before it
// in the class: members are built in declaration order.
Reproduccion::Reproduccion(const evdev::DescripcionTouchpad& touchpad, const AjustesMotor& ajustes,
                           std::function<void(const Decision&)> alDecidir)
    : alDecidir_(std::move(alDecidir)),
      ensamblador_(touchpad),
      reconocedor_(ajustes, reloj_, anotador_) {}

void Reproduccion::evento(const input_event& e) {
  // Set once, by the first event of any type, even if no finger is down yet: with a first event at
  // 100.5 and a touch starting at 102.0, the printed start is 1.5.
  if (!origen_) origen_ = evdev::segundosDe(e);
  if (ensamblador_.procesar(e)) cuadro(ensamblador_.cuadro());
}

void Reproduccion::terminar() {
  // At rest no sequence is open, and closing one would hand on a decision with no touch behind it.
  if (reconocedor_.estado() == EstadoToque::reposo) return;
  // As if the fingers lifted one frame after the last one seen.
  const double fin = ultimo_ + 1.0 / 90;
  reloj_.t = fin;
  // Goes straight to the recogniser and not through cuadro(), so this invented frame is not
  // counted in `cuadros_`.
  reconocedor_.alRecibirCuadro(DispositivoMT{1}, {}, fin);
  cerrar();
}

void Reproduccion::cuadro(const evdev::VistaCuadro& c) {
  reloj_.t = c.marcaTiempo;
  // Read before the frame is handed over, because an empty frame may itself bring the recogniser
  // to rest; afterwards the end of a sequence would look like any other empty frame.
  const bool enCurso = reconocedor_.estado() != EstadoToque::reposo;
  reconocedor_.alRecibirCuadro(DispositivoMT{1}, c.dedos, c.marcaTiempo);
  ++cuadros_;
  if (!c.dedos.empty()) {
    ultimo_ = c.marcaTiempo;
  } else if (enCurso) {
    cerrar();
  }
}

void Reproduccion::cerrar() {
  const RegistroToque& t = reconocedor_.toque();
  Decision d;
  d.origen = origen_.value_or(0);
  d.inicio = t.inicio;
  d.fin = t.fin;
  d.dedos = t.dedos;
  d.dx = t.dx;
  d.dy = t.dy;
  d.acciones = std::move(anotador_.acciones);
  // A moved-from vector has unspecified contents; clearing it keeps these actions out of the next
  // sequence.
  anotador_.acciones.clear();
  d.regla = t.regla;
  d.motivo = motivo(t);
  alDecidir_(d);
}

std::string decisionJson(const Decision& d, bool absoluto) {
  nlohmann::ordered_json j;
  j["inicio"] = redondear(d.inicio - d.origen);
  j["fin"] = redondear(d.fin - d.origen);
  if (absoluto) {
    // Six decimals keep the microseconds of the events, which the thousandths used for relative
    // times would lose.
    j["inicioAbsoluto"] = redondearMicro(d.inicio);
    j["finAbsoluto"] = redondearMicro(d.fin);
  }
  j["dedos"] = d.dedos;
  j["dx"] = redondear(d.dx);
  j["dy"] = redondear(d.dy);
  auto acciones = nlohmann::ordered_json::array();
  for (const auto& a : d.acciones) {
    nlohmann::ordered_json o;
    o["accion"] = nombreAccion(a);
    for (const auto& [k, v] : argumentosAccion(a)) o[k] = valorAJson(v);
    if (const auto palabras = palabrasAccion(a); !palabras.empty()) o["palabras"] = palabras;
    acciones.push_back(std::move(o));
  }
  j["acciones"] = std::move(acciones);
  if (d.regla != Regla::ninguna) {
    j["regla"] = nombreRegla(d.regla);
    j["motivo"] = d.motivo;
  }
  // Without an indent argument dump() writes no line breaks, which keeps each decision on one
  // line.
  return j.dump();
}

// The column widths here must match those of decisionLegible(); a change in one needs the same in
// the other.
std::string encabezadoLegible(bool absoluto) {
  char b[128];
  std::string s;
  std::snprintf(b, sizeof b, "%8s %8s", "inicio", "fin");
  s += b;
  if (absoluto) {
    std::snprintf(b, sizeof b, "  %15s %15s", "inicio absoluto", "fin absoluto");
    s += b;
  }
  std::snprintf(b, sizeof b, "  %-7s  %5s %5s  %s", "dedos", "dx", "dy", "resultado");
  return s + b;
}

std::string decisionLegible(const Decision& d, bool absoluto) {
  char b[128];
  std::string s;
  std::snprintf(b, sizeof b, "%8.3f %8.3f", redondear(d.inicio - d.origen),
                redondear(d.fin - d.origen));
  s += b;
  if (absoluto) {
    std::snprintf(b, sizeof b, "  %15.3f %15.3f", d.inicio, d.fin);
    s += b;
  }
  // Seven columns fit "3 dedos" exactly and pad "1 dedo"; the forced sign makes a travel such as
  // +0.12 five wide, like its heading.
  std::snprintf(b, sizeof b, "  %-7s  %+.2f %+.2f  ",
                cantidad(static_cast<std::size_t>(d.dedos), "dedo", "dedos").c_str(),
                redondear(d.dx), redondear(d.dy));
  s += b;
  if (d.acciones.empty()) {
    return s.append("nada (").append(nombreRegla(d.regla)).append("): ").append(d.motivo);
  }
  return s + accionesLegibles(d.acciones);
}

void Informe::decision(const Decision& d) {
  // Counted before the filter below, so the summary also covers the touches that are not shown.
  ++toques_;
  if (d.acciones.empty()) {
    ++porRegla_[static_cast<std::size_t>(d.regla)];
  } else {
    ++conGesto_;
    acciones_ += d.acciones.size();
  }
  if (!opciones_.todos && d.dedos < 3) return;
  if (opciones_.legible) {
    // The heading waits for the first shown touch, so a report that shows none has no heading.
    if (mostrados_ == 0) lineas_ += encabezadoLegible(opciones_.absoluto) + "\n";
    lineas_ += decisionLegible(d, opciones_.absoluto);
  } else {
    lineas_ += decisionJson(d, opciones_.absoluto);
  }
  lineas_ += '\n';
  ++mostrados_;
}

std::string Informe::texto() const {
  // Cannot wrap below zero: a touch is counted in `toques_` before it can be counted as shown.
  const std::size_t ocultos = toques_ - mostrados_;
  if (!opciones_.legible) {
    // Made an object explicitly so that, with no rule counted, it prints as {} and not null.
    nlohmann::ordered_json reglas = nlohmann::ordered_json::object();
    for (int r = 0; r < kCantidadReglas; ++r) {
      if (porRegla_[r]) reglas[std::string(nombreRegla(static_cast<Regla>(r)))] = porRegla_[r];
    }
    nlohmann::ordered_json j;
    j["resumen"] = {{"toques", toques_},
                    {"conGesto", conGesto_},
                    {"acciones", acciones_},
                    {"reglas", std::move(reglas)}};
    return lineas_ + j.dump() + "\n";
  }
  std::string s = lineas_;
  if (toques_ == 0) {
    s += "La grabación no tiene toques.\n";
  } else if (mostrados_ == 0) {
    s += "Solo hay toques de uno o dos dedos, que nunca son gestos; --todos los muestra.\n";
  }
  s += "Resumen: " + cantidad(toques_, "toque", "toques");
  if (toques_ > 0) {
    s += "; " + std::to_string(conGesto_) + " con gesto";
    if (acciones_ > 0) s += " (" + cantidad(acciones_, "acción", "acciones") + ")";
    const std::size_t sinGesto = toques_ - conGesto_;
    if (sinGesto > 0) {
      s += "; " + std::to_string(sinGesto) + " sin gesto:";
      // The first rule follows the colon after a space, the later ones after a comma: counts of 2
      // and 1 give "3 sin gesto: X 2, Y 1".
      const char* separador = " ";
      for (int r = 0; r < kCantidadReglas; ++r) {
        if (!porRegla_[r]) continue;
        s.append(separador).append(nombreRegla(static_cast<Regla>(r))).append(" ");
        s += std::to_string(porRegla_[r]);
        separador = ", ";
      }
    }
  }
  s += ".";
  if (ocultos > 0 && mostrados_ > 0) {
    s += " Los toques de uno o dos dedos se ven con --todos.";
  }
  return s + "\n";
}

}  // namespace tramola::grabacion
