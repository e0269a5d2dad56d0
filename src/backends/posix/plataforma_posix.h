#pragma once

#include "backends/posix/almacen_archivo.h"
#include "backends/posix/archivos_posix.h"
#include "backends/posix/ausentes_posix.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/canal_zevadizi_posix.h"
#include "backends/posix/instancia_posix.h"
#include "backends/posix/notificaciones_posix.h"
#include "backends/posix/procesos_posix.h"
#include "backends/posix/registro_stderr.h"
#include "backends/posix/reloj_posix.h"
#include "backends/posix/servicios_posix.h"
#include "platform/plataforma.h"

namespace tramola::posix {

// The platform of a POSIX machine, built from the environment (the settings file under
// $XDG_CONFIG_HOME, the home and Downloads folders, the log on standard error). Facilities of a
// desktop session are absent here; a desktop backend, and a toolkit once it exists, put theirs
// in place of them through plataforma(reemplazos).
class PlataformaPosix {
 public:
  PlataformaPosix() = default;
  PlataformaPosix(const PlataformaPosix&) = delete;
  PlataformaPosix& operator=(const PlataformaPosix&) = delete;

  Plataforma plataforma(const Reemplazos& reemplazos = {});

  RelojPosix reloj;
  BuclePosix bucle;
  NotificacionesPosix notificaciones;
  RegistroStderr registro;
  AlmacenArchivo preferencias{notificaciones, registro};
  ServiciosPosix servicios;
  PanelAbrirAusente panel;
  MonitorTeclasAusente monitorTeclas;
  ArchivosPosix archivos;
  ProcesosPosix procesos;
  MultitouchAusente multitouch;
  EventosAusentes eventos;
  IntencionesAusentes intenciones;
  EspacioTrabajoAusente espacio;
  PantallasAusentes pantallas;
  CanalZevadiziPosix canalZevadizi{bucle, rutaSocketZevadizi()};
  ServicioZevadiziPosix zevadizi{canalZevadizi};
  AccesibilidadAusente accesibilidad;
  VentanasAusentes ventanas;
  ListaVentanasAusente listaVentanas;
  PortapapelesAusente portapapeles;
  PanelesAvisoAusentes panelesAviso;
  MedidorTextoAusente medidorTexto;
  CatalogoAppsAusente catalogoApps;
  InstanciaPosix instancia;
  PermisoPosix permisoAccesibilidad;
  ActualizadorAusente actualizador;
  // The HID utility does not exist here: launching it fails, as the feature allows.
  DemoraHidutil demoraBloqMayus{procesos};
};

}  // namespace tramola::posix
