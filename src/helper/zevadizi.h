#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "helper/lecturas_sistema.h"
#include "lid/decision_tapa.h"
#include "lid/protocolo_zevadizi.h"
#include "platform/cola_principal.h"
#include "platform/reloj.h"
#include "platform/suscripcion.h"

namespace tramola {

// One accepted connection, as the helper holds it while it is the current client.
class ClienteZevadizi {
 public:
  virtual ~ClienteZevadizi() = default;
  // A newer client replaced this one: drop the connection. Must not call back into the helper.
  virtual void invalidar() = 0;
};

// What the helper is built from; the same on a real machine and on the simulated desktop.
struct FacilidadesZevadizi {
  const Reloj& reloj;
  ColaPrincipal& cola;
  LecturasSistema& lecturas;
  MandosEnergia& mandos;
  DiarioZevadizi& diario;
};

// The helper daemon: keeps the machine awake with the lid closed while its one client, the
// application, asks for it. Every 20 seconds and after every configuration it takes a snapshot
// of the machine, decides, and carries out a change of action; one log line per change. All of
// it runs on the main queue, and so must every call made to it.
class Zevadizi final : public ZevadiziTapa {
 public:
  static constexpr double kPrimeraRevision = 5;
  static constexpr double kIntervaloRevision = 20;
  // How long the system's own sleep minutes are kept for one power source.
  static constexpr double kVigenciaMinutosSistema = 300;

  explicit Zevadizi(FacilidadesZevadizi f);
  Zevadizi(const Zevadizi&) = delete;
  Zevadizi& operator=(const Zevadizi&) = delete;

  // Start-up: restores normal sleep (undoing what a killed run may have left) and starts the
  // timer of ticks.
  void arrancar();
  // The process is being stopped (`como`: the signal's name): normal sleep comes back, unless it
  // already is what was applied, and the end is logged. The caller then ends the process.
  void detener(std::string_view como);
  // One tick: snapshot, decision, and the action carried out if it changed.
  void revisar();
  void aplicar(AccionTapa accion, std::string_view motivo);
  std::string textoEstado();
  void anotar(std::string_view texto);
  EntradaTapa leerEntrada();
  std::int64_t leerMinutosSistema(bool enchufada);

  void configurar(bool activo, std::int64_t minutosBateria, std::int64_t minutosEnchufada,
                  std::int64_t bateriaMinima, Respuesta respuesta) override;
  void estado(Respuesta respuesta) override;

  // A connection was accepted: it becomes the current client and the previous one is dropped.
  void aceptar(std::shared_ptr<ClienteZevadizi> cliente);
  // A connection closed (or was closed for a malformed request). Only the current client's close
  // restores normal sleep; a replaced connection's changes nothing.
  void desconectado(const ClienteZevadizi& cliente);

  bool activo() const { return activo_; }
  std::int64_t minutosBateria() const { return minutosBateria_; }
  std::int64_t minutosEnchufada() const { return minutosEnchufada_; }
  std::int64_t bateriaMinima() const { return bateriaMinima_; }
  const ClienteZevadizi* cliente() const { return cliente_.get(); }
  std::optional<AccionTapa> ultima() const { return ultima_; }

 private:
  struct UltimoSistema {
    double cuando;  // monotonic seconds
    bool enchufada;
    std::int64_t minutos;
  };

  FacilidadesZevadizi f_;
  bool activo_ = false;
  std::int64_t minutosBateria_ = 15;
  std::int64_t minutosEnchufada_ = 60;
  std::int64_t bateriaMinima_ = 20;
  std::shared_ptr<ClienteZevadizi> cliente_;
  std::optional<AccionTapa> ultima_;
  std::optional<double> cerradaDesde_;  // monotonic seconds
  Suscripcion reloj_;
  std::optional<UltimoSistema> ultimoSistema_;
  // Tasks queued for later hold this weakly: one that falls due after the helper is gone does
  // nothing.
  std::shared_ptr<Zevadizi*> yo_ = std::make_shared<Zevadizi*>(this);
};

// "2026-03-01T14:05:09Z": an instant in seconds since 2001-01-01 UTC, in whole seconds.
std::string marcaIso8601(double segundos2001);

// The reason text of a tick: "tapa cerrada, batería 80 %, sin uso 12 s".
std::string motivoDeEntrada(const EntradaTapa& e);

// Truncated towards zero; 0 for what is not a number, the nearest bound for what is too large.
std::int64_t enteroTruncado(double x);

}  // namespace tramola
