#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/ajustes.h"
#include "app/vistas/vista_ajustes.h"
#include "backends/sim/escritorio.h"
#include "files/atajos_archivos.h"
#include "lid_controller/tapa_cerrada.h"

namespace tramola {

// The settings window over a fresh simulated desktop, with the permission and the update checks
// played by the test; keys are pressed through the desktop's monitor (`e.monitorTeclas`).
struct BancoVistas {
  BancoVistas() {
    registrarValoresPorOmision(e.preferencias);
    atajos.cargar();
  }

  // With `monitor` (a toolkit's) in place of the desktop's.
  FacilidadesVistas facilidades(MonitorTeclas* monitor = nullptr) {
    FacilidadesVistas f{.ajustes = ajustes,
                        .atajos = atajos,
                        .tapa = tapa,
                        .espacio = e.espacio,
                        .archivos = e.archivos,
                        .panel = e.panel,
                        .catalogo = e.catalogoApps,
                        .zevadizi = e.servicioZevadizi,
                        .monitorTeclas = monitor ? *monitor : e.monitorTeclas};
    f.permiso.concedido = [this] { return concedido; };
    f.permiso.suscribir = [this](std::function<void()> g) {
      return cambiosPermiso.suscribir(std::move(g));
    };
    f.permiso.pedirPermiso = [this] { ++pedidosPermiso; };
    f.actualizaciones.hayControlador = [this] { return hayControlador; };
    f.actualizaciones.buscaAutomaticamente = [this] { return buscaSola; };
    f.actualizaciones.fijarBuscaAutomaticamente = [this](bool v) { buscaSola = v; };
    f.actualizaciones.buscarActualizaciones = [this] { ++busquedas; };
    f.ajustarBloqMayus = [this] { ++ajustesBloqMayus; };
    f.cantidadTrackpads = [] { return 2; };
    f.version = "1.4.2";
    return f;
  }

  // An application installed and running on the desktop, found by its identifier.
  void instalarApp(const std::string& bundleId, const std::string& ruta) {
    sim::AppSim a;
    a.app.pid = static_cast<std::int32_t>(e.espacio.apps.size() + 100);
    a.app.bundleId = bundleId;
    a.app.nombre = bundleId;
    a.ruta = ruta;
    e.espacio.agregarApp(std::move(a));
  }
  void crearCarpeta(const std::string& ruta) {
    sim::EntradaSim c;
    c.ruta = ruta;
    c.carpeta = true;
    e.archivos.entradas.push_back(c);
  }

  // Saves a file shortcut with a fresh identity.
  void guardarAtajo(std::int32_t tecla, Modificadores mods, std::string etiqueta, std::string ruta,
                    std::vector<std::string> excepto = {}) {
    AtajoArchivo a;
    a.id = Uuid::nuevo();
    a.tecla = tecla;
    a.mods = mods;
    a.etiqueta = std::move(etiqueta);
    a.ruta = std::move(ruta);
    a.excepto = std::move(excepto);
    atajos.guardar(a);
  }

  // The permission's change notification, as the shell would send it.
  struct Cambios : Observable {
    void avisar() { notificarCambio(); }
  };

  sim::Escritorio e;
  Ajustes ajustes{e.preferencias, e.notificaciones, e.archivos, e.servicios, e.panel, e.registro};
  AtajosArchivos atajos{e.preferencias, e.archivos, e.notificaciones};
  TapaCerrada tapa{e.preferencias, e.cola, e.servicioZevadizi, e.canalZevadizi, e.registro};
  bool concedido = false;
  Cambios cambiosPermiso;
  int pedidosPermiso = 0;
  bool hayControlador = false;
  bool buscaSola = false;
  int busquedas = 0;
  int ajustesBloqMayus = 0;
};

}  // namespace tramola
