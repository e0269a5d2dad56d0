/*
 * Gathers the objects that PlataformaPosix owns into one Plataforma, then hands it to reemplazar
 * together with the caller's replacements.
 */
#include "backends/posix/plataforma_posix.h"

namespace tramola::posix {

Plataforma PlataformaPosix::plataforma(const Reemplazos& reemplazos) {
  // Designated initializers must follow the order in which Plataforma declares its fields, so a
  // new entry goes in its matching place; out of order, it doesn't compile.
  Plataforma propia{
      .reloj = reloj,
      .cola = bucle,
      .preferencias = preferencias,
      .notificaciones = notificaciones,
      .multitouch = multitouch,
      .eventos = eventos,
      .registro = registro,
      .intenciones = intenciones,
      .servicios = servicios,
      .panel = panel,
      .monitorTeclas = monitorTeclas,
      .archivos = archivos,
      .procesos = procesos,
      .espacio = espacio,
      .pantallas = pantallas,
      .zevadizi = zevadizi,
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

}  // namespace tramola::posix
