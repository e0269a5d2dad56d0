#pragma once

// What a machine without a desktop session lacks: no trackpad framework, no event taps, no Dock,
// no screens, no running applications, no accessibility, no window list, no pasteboard, no notice
// panels. Each answers as the platform does when the facility is missing, so the subsystems
// degrade exactly as they would there.

#include "platform/accesibilidad.h"
#include "platform/dock.h"
#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"
#include "platform/lista_ventanas.h"
#include "platform/multitouch.h"
#include "platform/panel_aviso.h"
#include "platform/pantallas.h"
#include "platform/portapapeles.h"

namespace tramola::posix {

class MultitouchAusente final : public Multitouch {
 public:
  bool cargar() override { return false; }
  RefListaDispositivos crearListaDispositivos() override { return nullptr; }
  void registrarCallbackCuadros(DispositivoMT, ReceptorCuadros&) override {}
  void desregistrarCallbackCuadros(DispositivoMT, ReceptorCuadros&) override {}
  void iniciarDispositivo(DispositivoMT) override {}
  void detenerDispositivo(DispositivoMT) override {}
};

class EventosAusentes final : public Eventos {
 public:
  ManijaTap crearTap(UbicacionTap, OpcionTap, std::uint64_t, CallbackTap) override {
    return nullptr;
  }
  void publicar(const Evento&, UbicacionTap) override {}
  std::optional<Punto> posicionPuntero() override { return std::nullopt; }
  bool admiteTaps() const override { return false; }
};

class DockAusente final : public Dock {
 public:
  NotificadorDock* buscarNotificador() override { return nullptr; }
};

class PantallasAusentes final : public Pantallas {
 public:
  std::vector<Pantalla> pantallas() const override { return {}; }
  std::optional<Pantalla> pantallaPrincipal() const override { return std::nullopt; }
};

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

class PortapapelesAusente final : public Portapapeles {
 public:
  void escribirUrls(const std::vector<UrlArchivo>&) override {}
};

class PanelesAvisoAusentes final : public PanelesAviso {
 public:
  std::shared_ptr<PanelAviso> crearPanel(const ContenidoAviso&, Rect) override { return nullptr; }
};

class MedidorTextoAusente final : public MedidorTexto {
 public:
  double anchoNatural(std::string_view, Fuente) const override { return 0; }
};

// Elements are made, as on the platform, but no message ever reaches an application.
class AccesibilidadAusente final : public Accesibilidad {
 public:
  ElementoAX elementoAplicacion(std::int32_t) override { return {}; }
  ElementoAX elementoSistema() override { return {}; }
  ResultadoAX fijarTiempoEspera(const ElementoAX&, float) override { return ResultadoAX::fallo; }
  LecturaAX copiarAtributo(const ElementoAX&, std::string_view) override { return {}; }
  ResultadoAX fijarAtributo(const ElementoAX&, std::string_view, const ValorAX&) override {
    return ResultadoAX::fallo;
  }
  LecturaAX nombresAtributos(const ElementoAX&) override { return {}; }
  ResultadoAX realizarAccion(const ElementoAX&, std::string_view) override {
    return ResultadoAX::fallo;
  }
  LecturaAX elementoEnPosicion(const ElementoAX&, float, float) override { return {}; }
};

class ListaVentanasAusente final : public ListaVentanas {
 public:
  std::optional<std::vector<InfoVentana>> ventanasEnPantalla() const override {
    return std::nullopt;
  }
};

}  // namespace tramola::posix
