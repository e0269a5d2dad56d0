#include "backends/sim/escritorio.h"

namespace tramola::sim {

Escritorio::Escritorio() {
  multitouch.conectar(1);
}

Plataforma Escritorio::plataforma() {
  return Plataforma{reloj,        cola,         preferencias,  notificaciones, multitouch,
                    eventos,      registro,     dock,          servicios,      panel,
                    archivos,     procesos,     espacio,       pantallas,      ayudante,
                    canalAyudante, accesibilidad, listaVentanas, portapapeles,  panelesAviso,
                    medidorTexto};
}

}  // namespace tramola::sim
