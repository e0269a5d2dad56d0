#include "backends/posix/plataforma_posix.h"

namespace tramola::posix {

Plataforma PlataformaPosix::plataforma() {
  return Plataforma{reloj,        bucle,        preferencias,  notificaciones, multitouch,
                    eventos,      registro,     dock,          servicios,      panel,
                    archivos,     procesos,     espacio,       pantallas,      zevadizi,
                    canalZevadizi, accesibilidad, listaVentanas, portapapeles,  panelesAviso,
                    medidorTexto};
}

}  // namespace tramola::posix
