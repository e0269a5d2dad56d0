#pragma once

// Every facility that a machine without a desktop session (or without a toolkit) lacks, in one
// place: no touchpads, no event taps, no window overview, no screens, no running applications, no
// accessibility, no window list, no pasteboard, no notice panels, no choosers, no key monitor, no
// update package. Each one answers with the interface's own "not there" value, said below, so
// the subsystems take the path they take when the platform refuses. A desktop backend or a
// toolkit puts its own in place of one through Reemplazos.

#include "platform/accesibilidad.h"
#include "platform/actualizador.h"
#include "platform/catalogo_apps.h"
#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"
#include "platform/intenciones.h"
#include "platform/lista_ventanas.h"
#include "platform/monitor_teclas.h"
#include "platform/multitouch.h"
#include "platform/panel_abrir.h"
#include "platform/panel_aviso.h"
#include "platform/pantallas.h"
#include "platform/portapapeles.h"
#include "platform/ventanas.h"

namespace tramola::posix {

// No touchpad facility, and nothing to say about it; no device, the device operations do nothing.
class MultitouchAusente final : public Multitouch {
 public:
  bool cargar(std::string&) override { return false; }
  RefListaDispositivos crearListaDispositivos() override { return nullptr; }
  void registrarCallbackCuadros(DispositivoMT, ReceptorCuadros&) override {}
  void desregistrarCallbackCuadros(DispositivoMT, ReceptorCuadros&) override {}
  void iniciarDispositivo(DispositivoMT) override {}
  void detenerDispositivo(DispositivoMT) override {}
};

// Every tap is refused (no handle), what is posted goes nowhere, the pointer cannot be read.
class EventosAusentes final : public Eventos {
 public:
  ManijaTap crearTap(UbicacionTap, OpcionTap, std::uint64_t, CallbackTap) override {
    return nullptr;
  }
  void publicar(const Evento&, UbicacionTap) override {}
  std::optional<Punto> posicionPuntero() override { return std::nullopt; }
  bool admiteTaps() const override { return false; }
};

// Nothing to show an overview or a launcher with.
class IntencionesAusentes final : public Intenciones {
 public:
  Impedimento impedimento(Intencion) override { return Impedimento::sinVista; }
  void mostrarVistaGeneral() override {}
  void mostrarVentanasApp() override {}
  void mostrarLanzador() override {}
};

// No screen at all, and so no primary one.
class PantallasAusentes final : public Pantallas {
 public:
  std::vector<Pantalla> pantallas() const override { return {}; }
  std::optional<Pantalla> pantallaPrincipal() const override { return std::nullopt; }
};

// No application is installed: an empty list, and no entry for any id.
class CatalogoAppsAusente final : public CatalogoApps {
 public:
  std::vector<AppInstalada> apps() const override { return {}; }
  std::optional<AppInstalada> app(const std::string&) const override { return std::nullopt; }
};

// No application runs or is installed: no front one, nothing opens (false), no icon.
class EspacioTrabajoAusente final : public EspacioTrabajo {
 public:
  std::optional<AppEnEjecucion> appDelFrente() const override { return std::nullopt; }
  std::vector<AppEnEjecucion> appsEnEjecucion() const override { return {}; }
  std::optional<std::string> rutaDeApp(const std::string&) const override { return std::nullopt; }
  bool abrirApp(const std::string&, bool) override { return false; }
  bool abrirUrl(const std::string&) override { return false; }
  std::optional<std::string> iconoDeArchivo(const std::string&) const override {
    return std::nullopt;
  }
  std::string_view bundleDelFrente() const override { return {}; }
};

// What is written is dropped: the interface has no way to say so, and nobody can paste it.
class PortapapelesAusente final : public Portapapeles {
 public:
  void escribirUrls(const std::vector<UrlArchivo>&) override {}
};

// No panel is made (no screen to show it on), so the bubble is never shown.
class PanelesAvisoAusentes final : public PanelesAviso {
 public:
  std::shared_ptr<PanelAviso> crearPanel(const ContenidoAviso&, Rect) override { return nullptr; }
};

// Every text measures 0 points wide; only the bubble's layout asks, and it has no panel here.
class MedidorTextoAusente final : public MedidorTexto {
 public:
  double anchoNatural(std::string_view, Fuente) const override { return 0; }
};

// No element is ever made: the application element is an empty handle, and every reading of it
// is none, every press fails, as for an element that no longer exists.
class AccesibilidadAusente final : public Accesibilidad {
 public:
  ElementoAX aplicacion(std::int32_t) override { return {}; }
  bool fijarTiempoEspera(const ElementoAX&, float) override { return false; }
  ElementoAX ventanaEnfocada(const ElementoAX&) override { return {}; }
  std::optional<std::vector<ElementoAX>> ventanas(const ElementoAX&) override { return {}; }
  ElementoAX barraMenus(const ElementoAX&) override { return {}; }
  ElementoAX elementoEnfocado(const ElementoAX&) override { return {}; }
  std::optional<std::vector<ElementoAX>> hijos(const ElementoAX&) override { return {}; }
  std::optional<RolAX> rol(const ElementoAX&) override { return {}; }
  std::optional<std::string> nombre(const ElementoAX&) override { return {}; }
  std::optional<std::string> identificador(const ElementoAX&) override { return {}; }
  std::optional<EstadosAX> estados(const ElementoAX&) override { return {}; }
  std::optional<AtajoMenu> atajo(const ElementoAX&) override { return {}; }
  bool pulsar(const ElementoAX&) override { return false; }
  std::optional<BotonVentana> botonVentanaEn(Punto, float) override { return {}; }
  bool mosaicoEnMenus() const override { return false; }
};

// No window has the keyboard, and no window can be asked anything.
class VentanasAusentes final : public Ventanas {
 public:
  VentanaAlFrente alFrente() override { return {}; }
  std::optional<std::string> titulo(const Ventana&) override { return {}; }
  std::optional<Rect> marco(const Ventana&) override { return {}; }
  bool fijarMarco(const Ventana&, const Rect&) override { return false; }
  bool minimizar(const Ventana&) override { return false; }
  bool fijarPantallaCompleta(const Ventana&, bool) override { return false; }
};

// The list cannot be read (none), which is not the same as an empty screen.
class ListaVentanasAusente final : public ListaVentanas {
 public:
  std::optional<std::vector<InfoVentana>> ventanasEnPantalla() const override {
    return std::nullopt;
  }
};

// Without a toolkit there is no window to choose in: nothing is brought to the front, and every
// chooser answers as if the user had cancelled it.
class PanelAbrirAusente final : public PanelAbrir {
 public:
  void activarAplicacion() override {}
  std::optional<std::string> elegirCarpeta(const PedidoCarpeta&) override { return std::nullopt; }
  std::optional<std::string> elegirApp(const PedidoApp&) override { return std::nullopt; }
  std::optional<std::string> elegirDestino(const PedidoDestino&) override { return std::nullopt; }
};

// Nor any key press of the application to hear: no monitor is installed (none).
class MonitorTeclasAusente final : public MonitorTeclas {
 public:
  std::optional<Suscripcion> instalar(std::function<void(const TeclaPulsada&)>) override {
    return std::nullopt;
  }
};

// No update package: distributions update Tramola with the rest of the system, so no controller
// is made and the application counts as a development copy as far as updates go.
class ActualizadorAusente final : public Actualizador {
 public:
  std::unique_ptr<ControladorActualizaciones> crearControlador(DelegadoActualizador&) override {
    return nullptr;
  }
};

}  // namespace tramola::posix
