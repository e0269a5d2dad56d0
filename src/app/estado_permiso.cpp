#include "app/estado_permiso.h"

namespace tramola {

EstadoPermiso::EstadoPermiso(PermisoAccesibilidad& permiso, ColaPrincipal& cola,
                             EspacioTrabajo& espacio)
    : permiso_(permiso), espacio_(espacio), concedido_(permiso.concedido()) {
  // The timer dies with the object, so it never reaches a destroyed one.
  timer_ = cola.temporizadorRepetido(kIntervalo, [this] { revisar(); });
}

void EstadoPermiso::revisar() {
  bool ahora = permiso_.concedido();
  if (ahora == concedido_) return;
  concedido_ = ahora;
  notificarCambio();
}

void EstadoPermiso::pedirPermiso() {
  permiso_.pedir();
  espacio_.abrirUrl(kDireccionAjustes);
}

}  // namespace tramola
