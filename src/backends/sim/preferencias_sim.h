#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/bitacora.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/almacen_preferencias.h"
#include "platform/catalogo_apps.h"
#include "platform/dock.h"
#include "platform/notificaciones.h"
#include "platform/observable.h"
#include "platform/panel_abrir.h"
#include "platform/registro_sistema.h"
#include "platform/servicios.h"

namespace tramola::sim {

// When a facility becomes available: never, or from a virtual time on.
struct Disponibilidad {
  std::optional<double> desde = 0.0;
  bool en(double t) const { return desde && t >= *desde; }
};

class NotificacionesSim final : public CentroNotificaciones {
 public:
  NotificacionesSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  Suscripcion observar(Notificacion n, std::function<void()> manejador) override;
  void publicar(Notificacion n) override { listas_[n].notificar(); }
  std::size_t observadores(Notificacion n) { return listas_[n].cantidad(); }

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
  std::map<Notificacion, ListaObservadores> listas_;
};

class AlmacenSim final : public AlmacenPreferencias {
 public:
  AlmacenSim(const RelojSim& reloj, Bitacora& b, CentroNotificaciones& n)
      : reloj_(reloj), bitacora_(b), notificaciones_(n) {}
  void registrarValoresPorOmision(const Diccionario& valores) override {
    capas_.registrar(valores);
  }
  std::optional<Valor> objeto(std::string_view clave) const override {
    return capas_.buscar(clave);
  }
  void escribir(std::string_view clave, const Valor& valor) override;
  void borrar(std::string_view clave) override;

  // An edit made outside the program (by hand, by another process): no transcript line of its
  // own, but the program hears of it like of any change. none deletes the key.
  void escribirDesdeFuera(std::string_view clave, const std::optional<Valor>& valor);
  // The user's saved settings before anything starts: no line, no notification.
  void cargarGuardados(const Diccionario& valores);

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
  CentroNotificaciones& notificaciones_;
  CapasPreferencias capas_;
};

class RegistroSim final : public RegistroSistema {
 public:
  RegistroSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  void escribir(std::string_view linea) override;
  std::vector<std::string> lineas() const;

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
};

class DockSim final : public Dock, private NotificadorDock {
 public:
  DockSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  NotificadorDock* buscarNotificador() override;
  int busquedas() const { return busquedas_; }
  Disponibilidad disponibilidad;

 private:
  void enviar(std::string_view notificacion, int argumento) override;
  const RelojSim& reloj_;
  Bitacora& bitacora_;
  int busquedas_ = 0;
};

class ServiciosSim final : public ServiciosSistema {
 public:
  ServiciosSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  EstadoServicio estadoArranque() override { return estadoArranque_; }
  std::optional<Error> registrarArranque() override;
  std::optional<Error> desregistrarArranque() override;

  EstadoServicio estadoArranque_ = EstadoServicio::noRegistrado;
  std::optional<std::string> falloArranque;  // the next changes fail with this description

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
};

class PanelSim final : public PanelAbrir {
 public:
  void activarAplicacion() override { ++activaciones; }
  std::optional<std::string> elegirCarpeta(const PedidoCarpeta& pedido) override {
    ultimoPedido = pedido;
    return respuesta;
  }
  std::optional<std::string> respuesta;  // what the user picks; none cancels
  std::optional<PedidoCarpeta> ultimoPedido;
  int activaciones = 0;

  // The application and destination choosers: what the user picks, and what was asked.
  std::optional<std::string> elegirApp(const PedidoApp& pedido) override {
    ultimoPedidoApp = pedido;
    return respuestaApp;
  }
  std::optional<std::string> elegirDestino(const PedidoDestino& pedido) override {
    ultimoPedidoDestino = pedido;
    return respuestaDestino;
  }
  std::optional<std::string> respuestaApp;
  std::optional<std::string> respuestaDestino;
  std::optional<PedidoApp> ultimoPedidoApp;
  std::optional<PedidoDestino> ultimoPedidoDestino;
};

// The installed applications of the simulated desktop.
class CatalogoAppsSim final : public CatalogoApps {
 public:
  std::vector<AppInstalada> apps() const override { return instaladas; }
  std::optional<AppInstalada> app(const std::string& ruta) const override {
    for (const auto& a : instaladas) {
      if (a.ruta == ruta) return a;
    }
    return std::nullopt;
  }
  std::vector<AppInstalada> instaladas;
};

}  // namespace tramola::sim
