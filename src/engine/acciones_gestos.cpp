#include "engine/acciones_gestos.h"

namespace tramola {

Evento eventoTeclaMultimedia(std::uint32_t tipo, bool presionada) {
  auto estado = presionada ? kEstadoPresionada : kEstadoSoltada;
  Evento e;
  e.tipo = tipo_evento::kDefinidoPorSistema;
  e.subtipo = kSubtipoTeclasAuxiliares;
  e.banderas = estado;
  e.data1 = static_cast<std::int64_t>(tipo) * 65536 + static_cast<std::int64_t>(estado);
  e.data2 = -1;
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
  if (!notificador_) notificador_ = dock_.buscarNotificador();
  if (!notificador_) return;  // looked up again next time
  notificador_->enviar(appExpose ? "com.apple.expose.front.awake" : "com.apple.expose.awake", 0);
}

std::optional<AccionGestoPreparada> prepararAccionGesto(std::string_view nombre,
                                                        const Diccionario& args,
                                                        std::string& error) {
  auto soloArgumento = [&](const char* clave) -> const Valor* {
    auto it = args.find(clave);
    if (it == args.end() || args.size() != 1) {
      error = std::string(nombre) + " lleva exactamente el argumento \"" + clave + "\"";
      return nullptr;
    }
    return &it->second;
  };
  if (nombre == "clickMedioSintetico") {
    if (!args.empty()) {
      error = "clickMedioSintetico no lleva argumentos";
      return std::nullopt;
    }
    return [](AccionesGestos& a) { a.clickMedioSintetico(); };
  }
  if (nombre == "teclaMultimedia") {
    auto v = soloArgumento("tipo");
    if (!v) return std::nullopt;
    auto n = v->como<std::int64_t>();
    if (!n || *n < 0 || *n > 0xFFFF) {
      error = "teclaMultimedia: \"tipo\" es un entero de 0 a 65535";
      return std::nullopt;
    }
    auto tipo = static_cast<std::uint32_t>(*n);
    return [tipo](AccionesGestos& a) { a.teclaMultimedia(tipo); };
  }
  if (nombre == "abrirMissionControl") {
    auto v = soloArgumento("appExpose");
    if (!v) return std::nullopt;
    auto b = v->como<bool>();
    if (!b) {
      error = "abrirMissionControl: \"appExpose\" es true o false";
      return std::nullopt;
    }
    bool appExpose = *b;
    return [appExpose](AccionesGestos& a) { a.abrirMissionControl(appExpose); };
  }
  error = "acción desconocida \"" + std::string(nombre) + "\"";
  return std::nullopt;
}

}  // namespace tramola
