#include "lid_controller/tapa_cerrada.h"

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
                    d_.entero(ajuste::tapaBateriaMinima.clave),
                    [this, activo](const std::string& linea) {
                      respondio_ = true;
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
  if (!conexion_) {
    respondio_ = false;
    conexion_ = canal_.conectar([this] { perdida(nullptr); });
  }
  if (!conexion_) return nullptr;
  return conexion_->proxy([this](const Error& error) { perdida(&error.descripcion); });
}

void TapaCerrada::perdida(const std::string* motivo) {
  bool respondio = respondio_;
  conexion_.reset();
  respondio_ = false;
  if (!d_.booleano(ajuste::tapaCerradaDespierta.clave)) return;
  // The helper let sleep be normal when its client went: nothing keeps the machine awake now, so
  // the section stops saying it is active.
  if (motivo) {
    fijarEstado(EstadoZevadizi::falta(kTextoSinConexion + *motivo));
  } else if (estado_.caso == EstadoZevadizi::Caso::listo) {
    fijarEstado(EstadoZevadizi::falta(std::string(kTextoSinConexion) + kTextoSeCerro));
  }
  // Only a connection that was answering is made again at once: one refused or never answered
  // waits for the minute, rather than be tried again and again.
  if (!respondio || reintentoPendiente_) return;
  reintentoPendiente_ = true;
  cola_.publicarTras(kEsperaReconexion, [debil = std::weak_ptr<TapaCerrada*>(yo_)] {
    auto yo = debil.lock();
    if (!yo) return;
    (*yo)->reintentoPendiente_ = false;
    (*yo)->actualizar();
  });
}

}  // namespace tramola
