/*
 * Answers the application's user-interface calls by writing transcript lines stamped with the
 * simulated clock, and keeps what later queries need. Each window type has one record, which
 * crearVentana fills and places, mostrarVentana makes visible and cerrarVentana hides. Window
 * changes pass through anotarVentana, and every line ends in anotar, the one place that touches
 * the transcript.
 */
#include "escenario/interfaz_sim.h"

namespace tramola::escenario {

nlohmann::json InterfazSim::menuJson(const std::vector<FilaMenu>& menu) {
  auto filas = nlohmann::json::array();
  for (const auto& f : menu) {
    nlohmann::json fila;
    switch (f.tipo) {
      case TipoFilaMenu::separador:
        fila["separador"] = true;
        break;
      case TipoFilaMenu::etiqueta:
        fila["etiqueta"] = f.texto;
        break;
      case TipoFilaMenu::boton:
        fila["boton"] = f.texto;
        // The shortcut and the disabled state are written just when they differ from the usual, so
        // an ordinary button is a single key.
        if (!f.atajo.empty()) fila["atajo"] = f.atajo;
        if (!f.habilitada) fila["habilitada"] = false;
        break;
    }
    filas.push_back(std::move(fila));
  }
  return filas;
}

void InterfazSim::mostrarBarra(const Barra& barra) {
  barra_ = barra;
  anotar("barra", {{"icono", barra.icono}, {"menu", menuJson(barra.menu)}});
}

void InterfazSim::crearVentana(TipoVentana tipo, const std::string& titulo, Tamano contenido) {
  // Creating a type again reuses its record: title and frame are replaced and the count goes up.
  Ventana& v = ventanas_[tipo];
  v.titulo = titulo;
  ++v.creada;
  // Centred on the screen that holds the keyboard focus, as a new window is.
  Rect pantalla = pantallas_.pantallaPrincipal().value_or(Pantalla{}).marco;
  // On a screen 1440 wide at x = 0, content 400 wide starts at (1440 - 400) / 2 = 520.
  v.estado.marco =
      Rect{pantalla.x + (pantalla.ancho - contenido.ancho) / 2,
           pantalla.y + (pantalla.alto - contenido.alto) / 2, contenido.ancho, contenido.alto};
  v.estado.visible = false;
  anotarVentana("crear", v);
}

EstadoVentana InterfazSim::mostrarVentana(TipoVentana tipo) {
  // The title and frame come from crearVentana, which has to be called first.
  Ventana& v = ventanas_[tipo];
  v.estado.visible = true;
  anotarVentana("mostrar", v);
  return v.estado;
}

void InterfazSim::cerrarVentana(TipoVentana tipo) {
  auto it = ventanas_.find(tipo);
  // Closing a window that was not created or is already hidden leaves no line.
  if (it == ventanas_.end() || !it->second.estado.visible) return;
  it->second.estado.visible = false;
  anotarVentana("cerrar", it->second);
}

void InterfazSim::mostrarAlerta(const std::string& mensaje, const std::string& informativo) {
  anotar("alerta", {{"mensaje", mensaje}, {"informativo", informativo}});
}

void InterfazSim::terminar() {
  terminada_ = true;
  anotar("terminar", nlohmann::json::object());
}

int InterfazSim::creadas(TipoVentana tipo) const {
  auto it = ventanas_.find(tipo);
  return it == ventanas_.end() ? 0 : it->second.creada;
}

bool InterfazSim::visible(TipoVentana tipo) const {
  auto it = ventanas_.find(tipo);
  return it != ventanas_.end() && it->second.estado.visible;
}

void InterfazSim::anotar(const char* que, nlohmann::json campos) {
  bitacora_.anotar(reloj_.t(), que, std::move(campos));
}

void InterfazSim::anotarVentana(const char* accion, const Ventana& v) {
  const Rect m = pantallas_.enFormaEscenario(v.estado.marco);
  anotar("ventana",
         {{"accion", accion}, {"titulo", v.titulo}, {"marco", {m.x, m.y, m.ancho, m.alto}}});
}

}  // namespace tramola::escenario
