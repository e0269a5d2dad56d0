#include "engine/acciones_teclas.h"

#include "engine/acciones_gestos.h"
#include "engine/teclas.h"

namespace tramola {

void publicarPulsacion(Eventos& eventos, std::int32_t tecla, Modificadores modificadores,
                       char16_t caracter) {
  for (auto tipo : {tipo_evento::kTeclaAbajo, tipo_evento::kTeclaArriba}) {
    Evento e;
    e.tipo = tipo;
    e.tecla = tecla;
    e.modificadores = modificadores;
    if (caracter != 0) e.texto = std::u16string(1, caracter);
    e.datosUsuario = kMarcaPropia;
    eventos.publicar(e, UbicacionTap::hid);
  }
}

void AccionesTeclas::mostrarDock() {
  intenciones_.mostrarLanzador();
}

void AccionesTeclas::escribirArroba() {
  // No modifiers, so the Super key the user still holds does not reach the typed character. The
  // key is the text's, whatever its code.
  publicarPulsacion(eventos_, KEY_A, 0, u'@');
}

void AccionesTeclas::abrirAppTeclaF(const std::string& bundleId) {
  // Checked first because this is the one failure that gets reported.
  if (!espacio_.rutaDeApp(bundleId)) {
    registro_.escribir("Tramola: no encuentro la app " + bundleId);
    return;
  }
  // Whether the open succeeds is not observed.
  espacio_.abrirApp(bundleId, true);
}

std::optional<std::string> AccionesTeclas::iconoAppTeclaF(const std::string& bundleId) const {
  auto ruta = espacio_.rutaDeApp(bundleId);
  if (!ruta) return std::nullopt;
  return espacio_.iconoDeArchivo(*ruta);
}

}  // namespace tramola
