#include "engine/acciones_gestos.h"

namespace tramola {
namespace {

// Joins several lambdas into one visitor, one overload per action type. None of the visitors below
// has a catch-all, so a new alternative in AccionGesto fails to compile until each of them handles
// it.
template <class... F>
struct Sobrecarga : F... {
  using F::operator()...;
};
// Clang before 17 deduces no template arguments for an aggregate without a guide.
template <class... F>
Sobrecarga(F...) -> Sobrecarga<F...>;

}  // namespace

Evento eventoTeclaMultimedia(std::uint32_t tecla, bool presionada) {
  Evento e;
  e.tipo = presionada ? tipo_evento::kTeclaAbajo : tipo_evento::kTeclaArriba;
  e.tecla = static_cast<std::int32_t>(tecla);
  e.datosUsuario = kMarcaPropia;
  return e;
}

void AccionesGestos::clickMedioSintetico() {
  // Without a pointer position there is nowhere to click.
  auto p = eventos_.posicionPuntero();
  if (!p) return;
  Evento abajo;
  abajo.tipo = tipo_evento::kOtroAbajo;
  abajo.boton = 2;
  abajo.ubicacion = *p;
  // Copied so that the release has the button and position of its press.
  Evento arriba = abajo;
  arriba.tipo = tipo_evento::kOtroArriba;
  eventos_.publicar(abajo, UbicacionTap::hid);
  eventos_.publicar(arriba, UbicacionTap::hid);
}

void AccionesGestos::teclaMultimedia(std::uint32_t tipo) {
  eventos_.publicar(eventoTeclaMultimedia(tipo, true), UbicacionTap::hid);
  eventos_.publicar(eventoTeclaMultimedia(tipo, false), UbicacionTap::hid);
}

void AccionesGestos::abrirMissionControl(bool appExpose) {
  if (appExpose) {
    intenciones_.mostrarVentanasApp();
  } else {
    intenciones_.mostrarVistaGeneral();
  }
}

void AccionesGestos::ejecutar(const AccionGesto& accion) {
  std::visit(Sobrecarga{
                 [&](ClickMedio) { clickMedioSintetico(); },
                 [&](TeclaMultimedia t) { teclaMultimedia(t.tipo); },
                 [&](MissionControl m) { abrirMissionControl(m.appExpose); },
             },
             accion);
}

std::string_view nombreAccion(const AccionGesto& accion) {
  return std::visit(Sobrecarga{
                        [](ClickMedio) { return "clickMedioSintetico"; },
                        [](TeclaMultimedia) { return "teclaMultimedia"; },
                        [](MissionControl) { return "abrirMissionControl"; },
                    },
                    accion);
}

Diccionario argumentosAccion(const AccionGesto& accion) {
  return std::visit(Sobrecarga{
                        [](ClickMedio) { return Diccionario{}; },
                        [](TeclaMultimedia t) {
                          return Diccionario{{"tipo", t.tipo}};
                        },
                        [](MissionControl m) {
                          return Diccionario{{"appExpose", m.appExpose}};
                        },
                    },
                    accion);
}

namespace {

// Every action a gesture sends, in words.
struct PalabrasAccion {
  AccionGesto accion;
  std::string_view palabras;
};
constexpr PalabrasAccion kPalabrasAcciones[] = {
    {ClickMedio{}, "click del medio"},
    {TeclaMultimedia{tecla_multimedia::kReproducirPausar}, "pausa / reproduce"},
    {TeclaMultimedia{tecla_multimedia::kSubirVolumen}, "volumen +"},
    {TeclaMultimedia{tecla_multimedia::kBajarVolumen}, "volumen -"},
    {TeclaMultimedia{tecla_multimedia::kSubirBrillo}, "brillo +"},
    {TeclaMultimedia{tecla_multimedia::kBajarBrillo}, "brillo -"},
    {TeclaMultimedia{tecla_multimedia::kSiguiente}, "canción siguiente"},
    {TeclaMultimedia{tecla_multimedia::kAnterior}, "canción anterior"},
    {MissionControl{false}, "Mission Control"},
    {MissionControl{true}, "App Exposé"},
};

}  // namespace

// Compares whole values, not just their type: volume up finds its own row, while mute, which has
// none, gives an empty view. The views point at literals, so they stay valid.
std::string_view palabrasAccion(const AccionGesto& accion) {
  for (const auto& p : kPalabrasAcciones) {
    if (p.accion == accion) return p.palabras;
  }
  return {};
}

std::string_view palabrasAccion(std::string_view nombre, const Diccionario& args) {
  for (const auto& p : kPalabrasAcciones) {
    if (nombreAccion(p.accion) == nombre && argumentosAccion(p.accion) == args) return p.palabras;
  }
  return {};
}

// The closure copies `accion` but only refers to `acciones`, which must outlive the queued task.
Accion accionDeGesto(const AccionGesto& accion, AccionesGestos& acciones) {
  return Accion{std::string(nombreAccion(accion)), argumentosAccion(accion),
                [&acciones, accion] { acciones.ejecutar(accion); }};
}

}  // namespace tramola
