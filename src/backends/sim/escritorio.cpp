/*
 * Gives the simulated desktop its starting state and gathers its facilities into one platform
 * bundle. Members are built in the header's declaration order before the constructor body runs, so
 * those taking `reloj` or `bitacora` must stay declared after them.
 */
#include "backends/sim/escritorio.h"

namespace tramola::sim {

Escritorio::Escritorio() {
  multitouch.conectar(1);
  // As on the machine the program was made for: the HID utility that sets the Caps Lock delay.
  procesos.instalar("/usr/bin/hidutil");
}

Plataforma Escritorio::plataforma(const Reemplazos& reemplazos) {
  // Designated initializers must follow the order in which Plataforma declares its fields, so a
  // new facility goes in at the matching place, not at the end.
  Plataforma propia{
      .reloj = reloj,
      .cola = cola,
      .preferencias = preferencias,
      .notificaciones = notificaciones,
      .multitouch = multitouch,
      .eventos = eventos,
      .registro = registro,
      .intenciones = dock,
      .servicios = servicios,
      .panel = panel,
      .monitorTeclas = monitorTeclas,
      .archivos = archivos,
      .procesos = procesos,
      .espacio = espacio,
      .pantallas = pantallas,
      .zevadizi = servicioZevadizi,
      .canalZevadizi = canalZevadizi,
      .accesibilidad = accesibilidad,
      .ventanas = ventanas,
      .listaVentanas = listaVentanas,
      .portapapeles = portapapeles,
      .panelesAviso = panelesAviso,
      .medidorTexto = medidorTexto,
      .catalogoApps = catalogoApps,
      .instancia = instancia,
      .permisoAccesibilidad = permisoAccesibilidad,
      .actualizador = actualizador,
      .demoraBloqMayus = demoraBloqMayus,
  };
  return reemplazar(propia, reemplazos);
}

}  // namespace tramola::sim
