#pragma once

#include "backends/sim/accesibilidad_sim.h"
#include "backends/sim/app_sim.h"
#include "backends/sim/archivos_sim.h"
#include "backends/sim/bitacora.h"
#include "backends/sim/catalogo_apps_sim.h"
#include "backends/sim/disponibilidad.h"
#include "backends/sim/dock_sim.h"
#include "backends/sim/espacio_trabajo_sim.h"
#include "backends/sim/eventos_sim.h"
#include "backends/sim/instancia_sim.h"
#include "backends/sim/lecturas_sim.h"
#include "backends/sim/monitor_teclas_sim.h"
#include "backends/sim/multitouch_sim.h"
#include "backends/sim/panel_abrir_sim.h"
#include "backends/sim/paneles_aviso_sim.h"
#include "backends/sim/pantallas_sim.h"
#include "backends/sim/portapapeles_sim.h"
#include "backends/sim/preferencias_sim.h"
#include "backends/sim/procesos_sim.h"
#include "backends/sim/registro_sim.h"
#include "backends/sim/servicios_sim.h"
#include "backends/sim/tiempo_sim.h"
#include "backends/sim/zevadizi_sim.h"
#include "platform/plataforma.h"

namespace tramola::sim {

// The whole simulated desktop: every facility on one virtual clock, recording what happens.
// Deterministic; nothing sleeps. Time moves only through avanzar().
class Escritorio {
 public:
  Escritorio();
  Escritorio(const Escritorio&) = delete;
  Escritorio& operator=(const Escritorio&) = delete;

  // The platform bundle over this desktop's facilities, with `reemplazos` in place of its own.
  Plataforma plataforma(const Reemplazos& reemplazos = {});
  double t() const { return reloj.t(); }
  void avanzar(double segundos) { cola.avanzar(segundos); }
  void avanzarHasta(double t) { cola.avanzarHasta(t); }
  void despertar() { notificaciones.publicar(Notificacion::sistemaDesperto); }

  Bitacora bitacora;
  RelojSim reloj;
  ColaSim cola{reloj, bitacora};
  NotificacionesSim notificaciones{reloj, bitacora};
  AlmacenSim preferencias{reloj, bitacora, notificaciones};
  MultitouchSim multitouch{reloj, bitacora};
  EventosSim eventos{reloj, bitacora};
  RegistroSim registro{reloj, bitacora};
  DockSim dock{reloj, bitacora, eventos};
  ServiciosSim servicios{reloj, bitacora};
  PanelSim panel;
  MonitorTeclasSim monitorTeclas;
  ArchivosSim archivos;
  ProcesosSim procesos{reloj, bitacora};
  EspacioTrabajoSim espacio{reloj, bitacora};
  PantallasSim pantallas;
  // The lid helper daemon: the readings it takes, its registration, and it, reached in process.
  LecturasSim sistema{reloj, procesos};
  ServicioZevadiziSim servicioZevadizi{reloj, bitacora};
  CanalZevadiziSim canalZevadizi{reloj, cola, bitacora, servicioZevadizi, sistema, procesos};
  ListaVentanasSim listaVentanas;
  AccesibilidadSim accesibilidad{reloj, bitacora, espacio, listaVentanas, eventos.permiso};
  VentanasSim ventanas{accesibilidad, espacio, listaVentanas};
  PortapapelesSim portapapeles{reloj, bitacora};
  PanelesAvisoSim panelesAviso{reloj, bitacora, cola, pantallas};
  MedidorTextoSim medidorTexto;
  CatalogoAppsSim catalogoApps;
  // The application shell's: Tramola's own process, the permission, the update package.
  InstanciaSim instancia{espacio};
  PermisoSim permisoAccesibilidad{reloj, eventos.permiso};
  ActualizadorSim actualizador{reloj, bitacora};
  DemoraHidutil demoraBloqMayus{procesos};
};

}  // namespace tramola::sim
