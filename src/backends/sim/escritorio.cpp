#include "backends/sim/escritorio.h"

namespace tramola::sim {

Escritorio::Escritorio() {
  multitouch.conectar(1);
}

Plataforma Escritorio::plataforma() {
  return Plataforma{
      .reloj = reloj,
      .cola = cola,
      .preferencias = preferencias,
      .notificaciones = notificaciones,
      .multitouch = multitouch,
      .eventos = eventos,
      .registro = registro,
      .dock = dock,
      .servicios = servicios,
      .panel = panel,
      .archivos = archivos,
      .procesos = procesos,
      .espacio = espacio,
      .pantallas = pantallas,
      .zevadizi = ayudante,
      .canalZevadizi = canalAyudante,
      .accesibilidad = accesibilidad,
      .listaVentanas = listaVentanas,
      .portapapeles = portapapeles,
      .panelesAviso = panelesAviso,
      .medidorTexto = medidorTexto,
      .instancia = instancia,
      .permisoAccesibilidad = permisoAccesibilidad,
      .actualizador = actualizador,
  };
}

}  // namespace tramola::sim
