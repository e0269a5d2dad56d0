#pragma once

#include <memory>
#include <string>

#include "platform/almacen_preferencias.h"
#include "platform/canal_zevadizi.h"
#include "platform/cola_principal.h"
#include "platform/observable.h"
#include "platform/registro_sistema.h"
#include "platform/servicio_zevadizi.h"

namespace tramola {

// The application's side of the lid feature: registers the helper daemon when the feature is
// first switched on, keeps one connection to it, sends it the stored lid settings, and publishes
// a short state for the settings section. It never decides anything about sleep itself.
// Main queue only.
class TapaCerrada : public Observable {
 public:
  static constexpr double kIntervaloActualizar = 60;
  // A connection that was answering and went (the helper was stopped or restarted) is made
  // again this soon rather than at the next minute: a restarted helper serves again at once.
  static constexpr double kEsperaReconexion = 2;

  struct EstadoZevadizi {
    enum class Caso { falta, listo, apagado, instalando };
    Caso caso = Caso::apagado;
    std::string texto;  // for falta and listo

    static EstadoZevadizi falta(std::string t) { return {Caso::falta, std::move(t)}; }
    static EstadoZevadizi listo(std::string t) { return {Caso::listo, std::move(t)}; }
    static EstadoZevadizi apagado() { return {Caso::apagado, {}}; }
    static EstadoZevadizi instalando() { return {Caso::instalando, {}}; }
    bool operator==(const EstadoZevadizi&) const = default;
  };

  TapaCerrada(AlmacenPreferencias& d, ColaPrincipal& cola, ServicioZevadizi& servicio,
              CanalZevadizi& canal, RegistroSistema& registro);
  TapaCerrada(const TapaCerrada&) = delete;
  TapaCerrada& operator=(const TapaCerrada&) = delete;

  // Re-evaluates everything: at launch, after every change in the lid section, and every minute
  // once it has run.
  void actualizar();

  const EstadoZevadizi& estado() const { return estado_; }
  bool conectado() const { return conexion_ != nullptr; }

 private:
  void enviar(bool activo);
  void instalar();
  std::unique_ptr<ZevadiziTapa> proxyZevadizi();
  void fijarEstado(EstadoZevadizi e);
  // The current connection is gone: closed from the other side, or a message failed (`motivo`).
  void perdida(const std::string* motivo);

  EstadoZevadizi estado_;
  AlmacenPreferencias& d_;
  ColaPrincipal& cola_;
  ServicioZevadizi& servicio_;
  CanalZevadizi& canal_;
  RegistroSistema& registro_;
  std::unique_ptr<ConexionZevadizi> conexion_;
  bool respondio_ = false;  // the current connection has answered at least once
  bool reintentoPendiente_ = false;
  Suscripcion reloj_;
  // Tasks queued for later hold this weakly.
  std::shared_ptr<TapaCerrada*> yo_ = std::make_shared<TapaCerrada*>(this);
};

// The texts the section shows.
inline constexpr const char* kTextoFaltaAprobar =
    "Falta aprobar el ayudante en Ajustes del Sistema › General › Ítems de inicio.";
inline constexpr const char* kTextoAprobar =
    "Aprobá el ayudante de Tramola en Ajustes del Sistema › General › Ítems de inicio (te pide "
    "la contraseña).";
inline constexpr const char* kTextoSinConexion = "Sin conexión con el ayudante: ";
inline constexpr const char* kTextoSeCerro = "el ayudante cerró la conexión";

}  // namespace tramola
