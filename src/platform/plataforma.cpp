/*
 * Builds a second bundle of references from an existing one, choosing for each facility between a
 * given replacement and the bundle's own, without copying or owning any of them.
 */
#include "platform/plataforma.h"

namespace tramola {
namespace {

// Both parameters deduce the same T, so pairing a replacement with a facility of another type does
// not compile.
template <class T>
T& elegir(T* reemplazo, T& propio) {
  // Null means not replaced; the pointer is dereferenced only when set.
  return reemplazo ? *reemplazo : propio;
}

}  // namespace

// Every object referred to must outlive the result. `b` stays unchanged, so whoever already took a
// reference from it keeps the old facility.
Plataforma reemplazar(const Plataforma& b, const Reemplazos& r) {
  // Reference members have no default, so leaving one out here fails to compile; designators must
  // follow the declaration order.
  return Plataforma{
      .reloj = elegir(r.reloj, b.reloj),
      .cola = elegir(r.cola, b.cola),
      .preferencias = elegir(r.preferencias, b.preferencias),
      .notificaciones = elegir(r.notificaciones, b.notificaciones),
      .multitouch = elegir(r.multitouch, b.multitouch),
      .eventos = elegir(r.eventos, b.eventos),
      .registro = elegir(r.registro, b.registro),
      .intenciones = elegir(r.intenciones, b.intenciones),
      .servicios = elegir(r.servicios, b.servicios),
      .panel = elegir(r.panel, b.panel),
      .monitorTeclas = elegir(r.monitorTeclas, b.monitorTeclas),
      .archivos = elegir(r.archivos, b.archivos),
      .procesos = elegir(r.procesos, b.procesos),
      .espacio = elegir(r.espacio, b.espacio),
      .pantallas = elegir(r.pantallas, b.pantallas),
      .zevadizi = elegir(r.zevadizi, b.zevadizi),
      .canalZevadizi = elegir(r.canalZevadizi, b.canalZevadizi),
      .accesibilidad = elegir(r.accesibilidad, b.accesibilidad),
      .ventanas = elegir(r.ventanas, b.ventanas),
      .listaVentanas = elegir(r.listaVentanas, b.listaVentanas),
      .portapapeles = elegir(r.portapapeles, b.portapapeles),
      .panelesAviso = elegir(r.panelesAviso, b.panelesAviso),
      .medidorTexto = elegir(r.medidorTexto, b.medidorTexto),
      .catalogoApps = elegir(r.catalogoApps, b.catalogoApps),
      .instancia = elegir(r.instancia, b.instancia),
      .permisoAccesibilidad = elegir(r.permisoAccesibilidad, b.permisoAccesibilidad),
      .actualizador = elegir(r.actualizador, b.actualizador),
      .demoraBloqMayus = elegir(r.demoraBloqMayus, b.demoraBloqMayus),
  };
}

}  // namespace tramola
