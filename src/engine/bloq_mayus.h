#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/vigencia.h"
#include "platform/almacen_preferencias.h"
#include "platform/cola_principal.h"
#include "platform/notificaciones.h"
#include "platform/procesos.h"

namespace tramola {

inline constexpr const char* kRutaHidutil = "/usr/bin/hidutil";
inline constexpr double kIntervaloBloqMayus = 300.0;
// The keyboard's Caps Lock delay: none while the feature is on, the system's own to restore it.
inline constexpr std::int64_t kDemoraBloqMayusNula = 0;
inline constexpr std::int64_t kDemoraBloqMayusSistema = 75;

// The HID utility's arguments that set the Caps Lock delay to `valor`.
std::vector<std::string> argumentosDemora(std::int64_t valor);

// Caps Lock without its activation delay. While the feature is on, the delay is set to none at
// launch, every 5 minutes and after every wake; when it is turned off, the system's delay is put
// back once. A restore still owed when the application quit is made at the next launch. Main
// thread only.
class BloqMayus {
 public:
  BloqMayus(AlmacenPreferencias& d, ColaPrincipal& cola, CentroNotificaciones& notificaciones,
            Procesos& procesos)
      : d_(d), cola_(cola), notificaciones_(notificaciones), procesos_(procesos) {}
  BloqMayus(const BloqMayus&) = delete;
  BloqMayus& operator=(const BloqMayus&) = delete;

  // Once, at launch.
  void iniciar();
  // Applies the stored choice; with `soloSiActivo`, only when the feature is on (the periodic
  // re-application). Called by the settings switch right after it stores a new value.
  void ajustar(bool soloSiActivo);
  // Runs the HID utility once and does not wait for it. Whether it started is not observed.
  void fijarDemora(std::int64_t valor);

 private:
  AlmacenPreferencias& d_;
  ColaPrincipal& cola_;
  CentroNotificaciones& notificaciones_;
  Procesos& procesos_;
  Suscripcion reloj_;
  Suscripcion observador_;
  Vigencia vigencia_;
};

}  // namespace tramola
