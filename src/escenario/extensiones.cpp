/*
 * Gathers the six extensions in one list, built on the first call and kept from then on. Also
 * wraps work on the application as a named action, which reaches the dispatcher only when the
 * returned function runs.
 */
#include "escenario/extension.h"

namespace tramola::escenario {

const std::vector<Extension>& extensiones() {
  static const std::vector<Extension> todas = [] {
    std::vector<Extension> v;
    v.push_back(extensionBase());
    v.push_back(extensionTapa());
    v.push_back(extensionAccesibilidad());
    v.push_back(extensionArchivos());
    v.push_back(extensionTeclas());
    v.push_back(extensionApp());
    return v;
  }();
  return todas;
}

Hecho despachar(std::string nombre, Diccionario args, std::function<void(Aplicacion&)> trabajo) {
  return [nombre = std::move(nombre), args = std::move(args),
          trabajo = std::move(trabajo)](Corrida& c) {
    Aplicacion& app = *c.app;
    // The action copies trabajo but holds app by reference, so it must not outlive the
    // application.
    app.despachador.despacharAccion(Accion{nombre, args, [&app, trabajo] { trabajo(app); }});
  };
}

}  // namespace tramola::escenario
