/*
 * Gives the engine one object to consult for key rules and actions. Questions about an event or
 * the application in front are forwarded at once to the subsystem that knows the answer, and the
 * two action methods return work to be run later. The object holds references to those subsystems
 * and no other state.
 */
#pragma once

#include "accessibility/arreglo_ventanas.h"
#include "accessibility/carteles_esc.h"
#include "accessibility/finder_navegador.h"
#include "engine/acciones_teclas.h"
#include "engine/ajustes_motor.h"
#include "engine/despacho_teclas.h"
#include "files/atajos_archivos.h"
#include "files/copia_descarga.h"
#include "platform/espacio_trabajo.h"

namespace tramola {

// The key rules and actions of the subsystems built on the engine, as the engine's key dispatch
// and taps consult them. Main thread only.
class ReglasAplicacion final : public ReglasTeclas {
 public:
  // The referenced objects must outlive this one and also the tasks it hands out, which refer to
  // them directly.
  struct Partes {
    const AjustesMotor& ajustes;
    const EspacioTrabajo& espacio;
    FinderYNavegador& finder;
    CartelesEsc& carteles;
    ArregloVentanas& ventanas;
    CopiaDescarga& copiaDescarga;
    AperturaAtajos& aperturaAtajos;
    AccionesTeclas& accionesTeclas;
  };
  explicit ReglasAplicacion(const Partes& p) : p_(p) {}

  Veredicto reglaFinder(const Evento& evento) override { return p_.finder.reglaFinder(evento); }
  Veredicto reglaEsc(const Evento& evento) override { return p_.carteles.reglaEsc(evento); }
  std::optional<std::string_view> buscarAtajo(const Evento& evento) override {
    // The qualification is needed: inside the class the plain name finds this one-argument member,
    // not the free function.
    return tramola::buscarAtajo(evento, p_.ajustes, p_.espacio);
  }
  bool esTeclaCopiar(const Evento& evento) override {
    return tramola::esTeclaCopiar(evento, p_.ajustes);
  }
  bool esNavegador() override { return p_.finder.esNavegador(); }
  bool hayVentanaAlFrente() override { return p_.espacio.hayVentanaAlFrente(); }

  Accion accionTecla(AccionTecla accion, std::string_view argumento) override;
  Accion accionBotonVerde(ElementoAX boton, Ventana ventana, std::uint32_t numeroVentana,
                          bool pantallaCompleta) override;

 private:
  // A copy of the struct, so the one passed in may be a temporary; the subsystems are not copied.
  Partes p_;
};

}  // namespace tramola
