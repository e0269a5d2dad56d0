#include "lid/app/tapa_cerrada.h"

#include "ajustes/esquema_ajustes.h"

namespace tramola {

TapaCerrada::TapaCerrada(AlmacenPreferencias& d, ColaPrincipal& cola, ServicioZevadizi& servicio,
                         CanalZevadizi& canal, RegistroSistema& registro)
    : d_(d), cola_(cola), servicio_(servicio), canal_(canal), registro_(registro) {}

void TapaCerrada::fijarEstado(EstadoZevadizi e) {
  if (e == estado_) return;
  estado_ = std::move(e);
  notificarCambio();
}

void TapaCerrada::actualizar() {
  if (!d_.booleano(ajuste::tapaCerradaDespierta.clave)) {
    enviar(false);
    fijarEstado(EstadoZevadizi::apagado());
    return;
  }
  switch (servicio_.estadoRegistro()) {
    case EstadoServicio::requiereAprobacion:
      fijarEstado(EstadoZevadizi::falta(kTextoFaltaAprobar));
      break;
    case EstadoServicio::habilitado:
      enviar(true);
      break;
    default:
      instalar();
  }
  // Created once, never dropped: from then on the helper hears from us every minute.
  if (!reloj_) reloj_ = cola_.temporizadorRepetido(kIntervaloActualizar, [this] { actualizar(); });
}

void TapaCerrada::enviar(bool activo) {
  // A helper that is neither connected nor enabled is not started just to hear that the feature
  // is off.
  if (!activo && !conexion_ && servicio_.estadoRegistro() != EstadoServicio::habilitado) return;
  auto proxy = proxyZevadizi();
  if (!proxy) return;
  // Sent as stored: the helper clamps.
  proxy->configurar(activo, d_.entero(ajuste::tapaMinutosBateria.clave),
                    d_.entero(ajuste::tapaMinutosEnchufada.clave),
                    d_.entero(ajuste::tapaBateriaMinima.clave), [this, activo](std::string linea) {
                      if (activo) fijarEstado(EstadoZevadizi::listo(linea));
                      registro_.escribir("Tramola: ayudante → " + linea);
                    });
}

void TapaCerrada::instalar() {
  fijarEstado(EstadoZevadizi::instalando());
  if (auto error = servicio_.registrar()) {
    registro_.escribir("Tramola: no se pudo registrar el ayudante: " + error->descripcion);
  }
  if (servicio_.estadoRegistro() == EstadoServicio::habilitado) {
    enviar(true);
    return;
  }
  fijarEstado(EstadoZevadizi::falta(kTextoAprobar));
  servicio_.abrirItemsDeInicio();
}

std::unique_ptr<ZevadiziTapa> TapaCerrada::proxyZevadizi() {
  // A connection's callbacks run only while it lives, and it lives only as `conexion_`: whatever
  // runs here is about the current connection, and `this` outlives it.
  if (!conexion_) conexion_ = canal_.conectar([this] { conexion_.reset(); });
  if (!conexion_) return nullptr;
  return conexion_->proxy([this](const Error& error) {
    conexion_.reset();
    if (d_.booleano(ajuste::tapaCerradaDespierta.clave)) {
      fijarEstado(EstadoZevadizi::falta(kTextoSinConexion + error.descripcion));
    }
  });
}

}  // namespace tramola
