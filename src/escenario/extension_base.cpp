// The desktop itself (trackpads, taps, permission, Dock, pointer, screens), the settings store,
// the input engine's lifecycle and the gesture actions.

#include "engine/acciones_gestos.h"
#include "escenario/extension.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola::escenario {
namespace {

constexpr int kTrackpadsMaximos = 16;

// Shared by the `trackpads` section and the step of the same name, so both accept the same range,
// 0 included.
int trackpads(const json& v, const std::string& donde) {
  return static_cast<int>(entero(v, donde, 0, kTrackpadsMaximos));
}

// At least one screen is required, and each must state both rectangles; neither is derived from
// the other.
std::vector<Pantalla> pantallas(const json& v, const std::string& donde) {
  if (!v.is_array() || v.empty()) rechazar(donde + ": se esperaba una lista de pantallas");
  std::vector<Pantalla> r;
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::string d = indice(donde, i);
    soloClaves(objeto(v[i], d), {"marco", "visible"}, d);
    if (!v[i].contains("marco") || !v[i].contains("visible"))
      rechazar(d + ": cada pantalla tiene \"marco\" y \"visible\"");
    r.push_back(Pantalla{rectPantalla(v[i]["marco"], d + ".marco"),
                         rectPantalla(v[i]["visible"], d + ".visible")});
  }
  return r;
}

// A gesture's action, given by the name and arguments that transcripts write it with.
Hecho accionGesto(const AccionGesto& accion) {
  // The action is copied into the step and handed straight to the gesture receiver, without going
  // through despachar. Tramola must already be started when it plays.
  return [accion](Corrida& c) { c.app->gestos.recibir(accion); };
}

}  // namespace

// Sections change the desktop as soon as they are read. Steps and actions only validate and
// convert at that point, and return a function that does the work when their time comes.
Extension extensionBase() {
  Extension x;
  x.secciones["multitouch"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    e.multitouch.disponibilidad = disponibilidad(v, donde);
  };
  x.secciones["trackpads"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    e.multitouch.conectar(trackpads(v, donde));
  };
  x.secciones["taps"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    e.eventos.disponibilidad = disponibilidad(v, donde);
  };
  x.secciones["permiso"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    e.eventos.permiso = disponibilidad(v, donde);
  };
  x.secciones["dock"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    e.dock.disponibilidad = disponibilidad(v, donde);
  };
  x.secciones["puntero"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    e.eventos.puntero = puntoPantalla(v, donde);
  };
  x.secciones["pantallas"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    e.pantallas.fijarEnFormaEscenario(pantallas(v, donde));
  };

  x.pasos["trackpads"] = [](const json& v, double, const std::string& donde) -> Hecho {
    // The count is checked while reading, so a playing step cannot fail on a bad number.
    int n = trackpads(v, donde);
    return [n](Corrida& c) { c.e.multitouch.conectar(n); };
  };
  x.pasos["despertar"] = [](const json& v, double, const std::string& donde) -> Hecho {
    // The step carries no data, so its value must be exactly true; false and 1 are both refused.
    if (v != true) rechazar(donde + ": se esperaba true");
    return [](Corrida& c) { c.e.despertar(); };
  };
  x.pasos["permiso"] = [](const json& v, double t, const std::string& donde) -> Hecho {
    bool concedido = booleano(v, donde);
    return [concedido, t](Corrida& c) {
      // Granting makes the permission hold from the step's own time: with true at t = 3.5, `desde`
      // becomes 3.5. With false it becomes empty.
      c.e.eventos.permiso.desde = concedido ? std::optional<double>(t) : std::nullopt;
    };
  };
  x.pasos["ajuste"] = [](const json& v, double, const std::string& donde) -> Hecho {
    // The object and key tests must precede the indexing, because a const JSON value cannot be
    // indexed by a key it lacks. They also make the conversion of `clave` to a string below
    // certain to succeed.
    if (!v.is_object() || !v.contains("clave") || !v.contains("valor") || !v["clave"].is_string()) {
      rechazar(donde + ": se esperaba {\"clave\": \"…\", \"valor\": …}");
    }
    soloClaves(v, {"clave", "valor"}, donde);
    std::string clave = v["clave"];
    auto nuevo = valor(v["valor"], donde + ".valor");
    // The new value is written as a change from outside the application, not through Tramola's own
    // settings code.
    return [clave, nuevo](Corrida& c) { c.e.preferencias.escribirDesdeFuera(clave, nuevo); };
  };
  x.pasos["motor"] = [](const json& v, double, const std::string& donde) -> Hecho {
    // The word is resolved while reading, so an unknown one is refused before the step could ever
    // play.
    if (v == "arrancar") return [](Corrida& c) { c.app->motor.arrancarMotor(); };
    if (v == "detener") return [](Corrida& c) { c.app->motor.detenerMotor(); };
    rechazar(donde + ": se esperaba \"arrancar\" o \"detener\"");
  };

  // The key is taken from nombreAccion and not written out, so the name a scenario uses cannot
  // drift from the one the action itself reports.
  x.acciones[std::string(nombreAccion(ClickMedio{}))] = [](const Diccionario& args,
                                                           const std::string& donde) {
    argumentos(args, donde, {});
    return accionGesto(ClickMedio{});
  };
  x.acciones[std::string(nombreAccion(TeclaMultimedia{}))] = [](const Diccionario& args,
                                                                const std::string& donde) {
    // The Mac's media key type, as the transcript writes it back.
    auto tipo = argumentos(args, donde, {"tipo"}).entero("tipo", 0, 0xFFFF);
    // The number is translated from the Mac's media key type here, and the action carries the
    // translated key.
    return accionGesto(TeclaMultimedia{
        static_cast<std::uint32_t>(mac::teclaDeMultimedia(static_cast<std::uint32_t>(tipo)))});
  };
  x.acciones[std::string(nombreAccion(MissionControl{}))] = [](const Diccionario& args,
                                                               const std::string& donde) {
    // `appExpose` is read on the spot, so the step holds a finished action and no reference to
    // `args`.
    return accionGesto(
        MissionControl{argumentos(args, donde, {"appExpose"}).booleano("appExpose")});
  };
  // `accion` is the line that precedes each queued action, including those that other subsystems
  // queue through despachar.
  x.tiposDeLinea = {"accion", "trackpad", "observador", "temporizador", "tap", "arranque"};
  return x;
}

}  // namespace tramola::escenario
