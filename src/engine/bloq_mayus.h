#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/vigencia.h"
#include "platform/almacen_preferencias.h"
#include "platform/cola_principal.h"
#include "platform/demora_bloq_mayus.h"
#include "platform/notificaciones.h"

namespace tramola {

inline constexpr double kIntervaloBloqMayus = 300.0;
// The keyboard's Caps Lock delay: none while the feature is on, the system's own to restore it.
inline constexpr std::int64_t kDemoraBloqMayusNula = 0;
inline constexpr std::int64_t kDemoraBloqMayusSistema = 75;

// Caps Lock without its activation delay. While the feature is on, the delay is set to none at
// launch, every 5 minutes and after every wake; when it is turned off, the system's delay is put
// back once. A restore still owed when the application quit is made at the next launch. Main
// thread only.
class BloqMayus {
 public:
  BloqMayus(AlmacenPreferencias& d, ColaPrincipal& cola, CentroNotificaciones& notificaciones,
            DemoraBloqMayus& demora)
      : d_(d), cola_(cola), notificaciones_(notificaciones), demora_(demora) {}
  BloqMayus(const BloqMayus&) = delete;
  BloqMayus& operator=(const BloqMayus&) = delete;

  // Once, at launch.
  void iniciar();
  // Applies the stored choice; with `soloSiActivo`, only when the feature is on (the periodic
  // re-application). Called by the settings switch right after it stores a new value.
  void ajustar(bool soloSiActivo);
  // Sets the keyboard's delay and does not wait for it. Whether it took is not observed.
  void fijarDemora(std::int64_t valor);

 private:
  AlmacenPreferencias& d_;
  ColaPrincipal& cola_;
  CentroNotificaciones& notificaciones_;
  DemoraBloqMayus& demora_;
  Suscripcion reloj_;
  Suscripcion observador_;
  Vigencia vigencia_;
};

}  // namespace tramola
