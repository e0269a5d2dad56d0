#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "accessibility/acceso_ax.h"
#include "accessibility/arreglo_ventanas.h"
#include "accessibility/carteles_esc.h"
#include "accessibility/finder_navegador.h"
#include "ajustes/esquema_ajustes.h"
#include "backends/sim/escritorio.h"
#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "escenario/extension.h"
#include "montar_escritorio.h"

namespace tramola {

// For readable failures.
inline std::ostream& operator<<(std::ostream& o, const Rect& r) {
  return o << '(' << r.x << ", " << r.y << ", " << r.ancho << ", " << r.alto << ')';
}

}  // namespace tramola

namespace tramola::prueba {

// The accessibility actions over a simulated desktop described as a scenario's `escritorio`
// (the same JSON: applications with their trees, the window list, screens). Every test ends
// with the queue drained and no element handle left alive.
class BancoAX : public ::testing::Test {
 protected:
  BancoAX() {
    registrarValoresPorOmision(e.preferencias);
    recargarAjustesMotor(ajustes, e.preferencias, e.archivos);
    despachador.alEjecutar([this](const Accion& a) { acciones.push_back(a.nombre); });
  }

  void TearDown() override {
    e.avanzar(0);
    EXPECT_EQ(e.accesibilidad.referenciasVivas(), 0) << "an element handle was not released";
  }

  // Sets the desktop up as a scenario's `escritorio` would.
  void montar(const std::string& escritorio) { montarEscritorio(e, escritorio); }

  void ajustar(const char* clave, Valor v) {
    e.preferencias.escribirDesdeFuera(clave, v);
    recargarAjustesMotor(ajustes, e.preferencias, e.archivos);
  }

  sim::NodoAX& nodo(const std::string& id) {
    for (const auto& a : e.espacio.apps) {
      if (auto* n = a.buscar(id)) return *n;
    }
    throw std::runtime_error("no element " + id);
  }
  Rect marco(const std::string& id) { return nodo(id).marco.value_or(Rect{}); }

  // The elements pressed so far, in order.
  std::vector<std::string> pulsados() const {
    std::vector<std::string> r;
    for (const auto& ef : e.bitacora.efectos("ax")) r.push_back(ef.campos["elemento"]);
    return r;
  }
  // The attributes written so far, as "element attribute value".
  std::vector<std::string> escrituras() const {
    std::vector<std::string> r;
    for (const auto& ef : e.bitacora.efectos("axEscribir")) {
      r.push_back(ef.campos["elemento"].get<std::string>() + ' ' +
                  ef.campos["atributo"].get<std::string>() + ' ' + ef.campos["valor"].dump());
    }
    return r;
  }
  // The key events posted so far, as "combination text" ("⌘R r") with "↑" for a release and "*"
  // for the engine's mark.
  std::vector<std::string> teclas() const {
    std::vector<std::string> r;
    for (const auto& ev : e.eventos.publicados()) {
      std::string s = escribirCombinacion(ev.modificadores, nombreTecla(ev.tecla, ""));
      for (char16_t c : ev.texto) s += ' ' + std::string(1, static_cast<char>(c));
      if (ev.tipo == tipo_evento::kTeclaArriba) s += " ↑";
      if (ev.datosUsuario == kMarcaPropia) s += " *";
      r.push_back(s);
    }
    return r;
  }

  sim::Escritorio e;
  AjustesMotor ajustes;
  Despachador despachador{e.cola};
  AccesoAX ax{e.accesibilidad, e.ventanas, e.eventos};
  ArregloVentanas ventanas{ax, e.pantallas};
  FinderYNavegador finder{ax, e.espacio, ajustes, despachador};
  CartelesEsc carteles{ax, e.espacio, ajustes, despachador};
  std::vector<std::string> acciones;  // names of the actions run, in order
};

}  // namespace tramola::prueba
