#pragma once

#include <memory>

#include "app/ajustes.h"
#include "engine/acciones_gestos.h"
#include "engine/despachador.h"
#include "engine/motor.h"
#include "lid/app/tapa_cerrada.h"
#include "platform/plataforma.h"

namespace tramola {

// Tramola's subsystems wired over one platform. The composition root builds exactly one, on the
// platform it chose; what the design calls a shared instance (`compartido`) is an accessor here.
// Main thread only.
class Aplicacion {
 public:
  explicit Aplicacion(const Plataforma& p);
  Aplicacion(const Aplicacion&) = delete;
  Aplicacion& operator=(const Aplicacion&) = delete;

  const Plataforma& plataforma() const { return p_; }
  // The settings model, created on first use: it observes the store from then on.
  Ajustes& ajustes();

 private:
  Plataforma p_;

 public:
  Despachador despachador{p_.cola};
  AccionesGestos accionesGestos{p_.eventos, p_.dock};
  DespachoGestos gestos{despachador, accionesGestos};
  Motor motor;
  TapaCerrada tapaCerrada{p_.preferencias, p_.cola, p_.zevadizi, p_.canalZevadizi, p_.registro};

 private:
  std::unique_ptr<Ajustes> ajustes_;
};

}  // namespace tramola
