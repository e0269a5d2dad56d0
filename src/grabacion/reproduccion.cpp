#include "grabacion/reproduccion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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
  return std::round(v * 1000) / 1000 + 0.0;
}

}  // namespace

std::string_view nombreRegla(Regla r) {
  switch (r) {
    case Regla::ninguna:
      return "ninguna";
    case Regla::pocosDedos:
      return "pocosDedos";
    case Regla::cincoDedos:
      return "cincoDedos";
    case Regla::interruptorApagado:
      return "interruptorApagado";
    case Regla::lento:
      return "lento";
    case Regla::deriva:
      return "deriva";
    case Regla::cambioDedos:
      return "cambioDedos";
    case Regla::fueraZonaBrillo:
      return "fueraZonaBrillo";
    case Regla::recorridoCorto:
      return "recorridoCorto";
    case Regla::sinGesto:
      return "sinGesto";
  }
  return "?";
}

Reproduccion::Reproduccion(const evdev::DescripcionTouchpad& touchpad, const AjustesMotor& ajustes,
                           std::function<void(const Decision&)> alDecidir)
    : ajustes_(ajustes),
      alDecidir_(std::move(alDecidir)),
      ensamblador_(touchpad),
      reconocedor_(ajustes, reloj_, anotador_) {}

void Reproduccion::evento(const input_event& e) {
  if (ensamblador_.procesar(e)) cuadro(ensamblador_.cuadro());
}

void Reproduccion::terminar() {
  if (!enCurso_) return;
  // As if the fingers lifted one frame after the last one seen.
  const double fin = ultimo_ + 1.0 / 90;
  reloj_.t = fin;
  reconocedor_.alRecibirCuadro(DispositivoMT{1}, nullptr, 0, fin);
  cerrar(fin);
}

void Reproduccion::cuadro(const evdev::VistaCuadro& c) {
  reloj_.t = c.marcaTiempo;
  const auto antes = reconocedor_.estado();
  reconocedor_.alRecibirCuadro(DispositivoMT{1}, c.toques, c.cantidad, c.marcaTiempo);
  ++cuadros_;
  if (c.cantidad > 0) {
    if (!enCurso_) {
      enCurso_ = true;
      inicio_ = c.marcaTiempo;
      descarte_ = Regla::ninguna;
      maxMenos_ = 0;
      anotador_.acciones.clear();
    }
    seguir(c, antes);
    ultimo_ = c.marcaTiempo;
  } else if (enCurso_) {
    cerrar(c.marcaTiempo);
  }
}

void Reproduccion::seguir(const evdev::VistaCuadro& c, const ReconocedorGestos::Estado& antes) {
  const auto st = reconocedor_.estado();
  if (st.maxDedos != antes.maxDedos || !antes.enCurso) {
    // Travel counts from where the most fingers landed.
    maxAx_ = maxAy_ = dxEnMaxAx_ = dyEnMaxAy_ = 0;
  }
  float sx = 0, sy = 0;
  for (std::int32_t i = 0; i < c.cantidad; ++i) {
    float x, y;
    const std::byte* r = c.toques + static_cast<std::size_t>(i) * kBytesPorToque;
    std::memcpy(&x, r + kDesplazamientoX, sizeof x);
    std::memcpy(&y, r + kDesplazamientoY, sizeof y);
    sx += x;
    sy += y;
  }
  const float dx = sx / static_cast<float>(c.cantidad) - st.inicioX;
  const float dy = sy / static_cast<float>(c.cantidad) - st.inicioY;
  if (c.cantidad == st.maxDedos) {
    if (std::fabs(dx) > maxAx_) maxAx_ = std::fabs(dx), dxEnMaxAx_ = dx;
    if (std::fabs(dy) > maxAy_) maxAy_ = std::fabs(dy), dyEnMaxAy_ = dy;
  } else {
    maxMenos_ = std::max({maxMenos_, std::fabs(dx), std::fabs(dy)});
  }
  if (st.toqueDescartado && descarte_ == Regla::ninguna) {
    if (st.maxDedos >= kDedosSinToque) {
      descarte_ = Regla::cincoDedos;
    } else if (c.marcaTiempo - st.tiempoInicio > kVentanaToque) {
      descarte_ = Regla::lento;
    } else {
      descarte_ = Regla::deriva;
    }
  }
}

void Reproduccion::cerrar(double fin) {
  Decision d;
  d.inicio = inicio_;
  d.fin = fin;
  d.dedos = reconocedor_.estado().maxDedos;
  d.dx = dxEnMaxAx_;
  d.dy = dyEnMaxAy_;
  d.acciones = std::move(anotador_.acciones);
  anotador_.acciones.clear();
  if (d.acciones.empty()) explicar(d);
  enCurso_ = false;
  alDecidir_(d);
}

void Reproduccion::explicar(Decision& d) const {
  const auto st = reconocedor_.estado();
  const int n = d.dedos;
  auto apagado = [&](const DefinicionAjuste& a) {
    d.regla = Regla::interruptorApagado;
    d.motivo = std::string(a.clave) + " está apagado";
  };
  auto corto = [&](float recorrido, float pide, const char* gesto) {
    d.regla = Regla::recorridoCorto;
    d.motivo = "recorrió " + cifra(recorrido) + "; " + gesto + " pide " + cifra(pide);
  };
  if (n < 3) {
    d.regla = Regla::pocosDedos;
    d.motivo = "con " + std::to_string(n) + (n == 1 ? " dedo" : " dedos") + " no hay gesto";
    return;
  }
  if (n >= kDedosSinToque) {
    d.regla = Regla::cincoDedos;
    d.motivo = "con cinco dedos o más no hay gesto";
    return;
  }
  const float recorrido = std::max(maxAx_, maxAy_);
  if (maxMenos_ > kHolguraToque && maxMenos_ > recorrido) {
    d.regla = Regla::cambioDedos;
    d.motivo = "se movieron con menos de " + std::to_string(n) +
               " dedos, y con menos dedos que los más apoyados no se decide nada";
    return;
  }
  if (recorrido <= kHolguraToque) {
    const auto& interruptor = n == 3 ? ajuste::gestoClickMedio : ajuste::gestoPausa;
    if (!(n == 3 ? ajustes_.gestoClickMedio() : ajustes_.gestoPausa())) return apagado(interruptor);
    d.regla = Regla::lento;
    d.motivo = "demasiado lento para un toque: " + cifra(d.fin - st.tiempoInicio) +
               " s desde que se apoyó el dedo " + std::to_string(n) + " (hasta " +
               cifra(kVentanaToque) + " s)";
    return;
  }
  // Less than any swipe asks, moved within a tap's time: a tap that drifted.
  if (recorrido < kPasoEscalonado && descarte_ == Regla::deriva) {
    d.regla = Regla::deriva;
    d.motivo = "se corrió " + cifra(recorrido) + ", más que los " + cifra(kHolguraToque) +
               " que admite un toque";
    return;
  }
  const bool vertical = maxAy_ > maxAx_;
  const float borde = 1.0f - ajustes_.zonaBrillo();
  if (n == 3 && !vertical) {
    d.regla = Regla::sinGesto;
    d.motivo = "tres dedos de costado no son un gesto";
  } else if (n == 3 && st.inicioX >= borde) {
    if (!ajustes_.gestoBrillo()) return apagado(ajuste::gestoBrillo);
    corto(maxAy_, kPasoEscalonado, "el brillo");
  } else if (n == 3) {
    if (!ajustes_.gestoMissionControl()) {
      d.regla = Regla::fueraZonaBrillo;
      d.motivo = "empezó en x " + cifra(st.inicioX) + ", fuera de la zona de brillo (desde x " +
                 cifra(borde) + "), y " + std::string(ajuste::gestoMissionControl.clave) +
                 " está apagado";
      return;
    }
    corto(maxAy_, kRecorridoMissionControl, "la vista de ventanas");
  } else if (vertical) {
    if (!ajustes_.gestoVolumen()) return apagado(ajuste::gestoVolumen);
    corto(maxAy_, kPasoEscalonado, "el volumen");
  } else {
    if (!ajustes_.gestoCanciones()) return apagado(ajuste::gestoCanciones);
    corto(maxAx_, kRecorridoCancion, "el cambio de canción");
  }
}

std::string decisionJson(const Decision& d) {
  nlohmann::ordered_json j;
  j["inicio"] = redondear(d.inicio);
  j["fin"] = redondear(d.fin);
  j["dedos"] = d.dedos;
  j["dx"] = redondear(d.dx);
  j["dy"] = redondear(d.dy);
  auto acciones = nlohmann::ordered_json::array();
  for (const auto& a : d.acciones) {
    nlohmann::ordered_json o;
    o["accion"] = nombreAccion(a);
    for (const auto& [k, v] : argumentosAccion(a)) o[k] = valorAJson(v);
    acciones.push_back(std::move(o));
  }
  j["acciones"] = std::move(acciones);
  if (d.regla != Regla::ninguna) {
    j["regla"] = nombreRegla(d.regla);
    j["motivo"] = d.motivo;
  }
  return j.dump();
}

std::string decisionLegible(const Decision& d) {
  char b[96];
  std::snprintf(b, sizeof b, "%9.3f %9.3f  %d dedos  %+.2f %+.2f  ", d.inicio, d.fin, d.dedos,
                redondear(d.dx), redondear(d.dy));
  std::string s = b;
  if (d.acciones.empty()) return s + "nada: " + d.motivo;
  for (std::size_t i = 0; i < d.acciones.size(); ++i) {
    if (i) s += ", ";
    s += nombreAccion(d.acciones[i]);
    for (const auto& [k, v] : argumentosAccion(d.acciones[i]))
      s.append(" ").append(valorAJson(v).dump());
  }
  return s;
}

}  // namespace tramola::grabacion
