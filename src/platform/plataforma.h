#pragma once

#include "platform/accesibilidad.h"
#include "platform/actualizador.h"
#include "platform/almacen_preferencias.h"
#include "platform/archivos.h"
#include "platform/catalogo_apps.h"
#include "platform/canal_zevadizi.h"
#include "platform/cola_principal.h"
#include "platform/dock.h"
#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"
#include "platform/instancia_app.h"
#include "platform/lista_ventanas.h"
#include "platform/multitouch.h"
#include "platform/notificaciones.h"
#include "platform/panel_abrir.h"
#include "platform/panel_aviso.h"
#include "platform/pantallas.h"
#include "platform/permiso_accesibilidad.h"
#include "platform/portapapeles.h"
#include "platform/procesos.h"
#include "platform/registro_sistema.h"
#include "platform/reloj.h"
#include "platform/servicio_zevadizi.h"
#include "platform/servicios.h"

namespace tramola {

// Every facility of one backend, as one bundle of references. A backend's assembly function
// fills it (the simulated desktop's, the POSIX one's); only the executables' composition root
// chooses which, and hands it to the subsystems. Each subsystem takes from it only what it uses.
struct Plataforma {
  Reloj& reloj;
  ColaPrincipal& cola;
  AlmacenPreferencias& preferencias;
  CentroNotificaciones& notificaciones;
  Multitouch& multitouch;
  Eventos& eventos;
  RegistroSistema& registro;
  Dock& dock;
  ServiciosSistema& servicios;
  PanelAbrir& panel;
  SistemaArchivos& archivos;
  Procesos& procesos;
  EspacioTrabajo& espacio;
  Pantallas& pantallas;
  // The lid helper daemon: its registration with the system, and the channel to it.
  ServicioZevadizi& zevadizi;
  CanalZevadizi& canalZevadizi;
  Accesibilidad& accesibilidad;
  ListaVentanas& listaVentanas;
  // Files: the pasteboard and the notice panel.
  Portapapeles& portapapeles;
  PanelesAviso& panelesAviso;
  MedidorTexto& medidorTexto;
  // The installed applications, for the settings window's choosers.
  CatalogoApps& catalogoApps;
  // The application shell: this copy and its package, the Accessibility permission, the
  // update package.
  InstanciaApp& instancia;
  PermisoAccesibilidad& permisoAccesibilidad;
  Actualizador& actualizador;
};

}  // namespace tramola
