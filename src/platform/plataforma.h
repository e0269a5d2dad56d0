#pragma once

#include "platform/accesibilidad.h"
#include "platform/actualizador.h"
#include "platform/almacen_preferencias.h"
#include "platform/archivos.h"
#include "platform/canal_zevadizi.h"
#include "platform/catalogo_apps.h"
#include "platform/cola_principal.h"
#include "platform/demora_bloq_mayus.h"
#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"
#include "platform/instancia_app.h"
#include "platform/intenciones.h"
#include "platform/lista_ventanas.h"
#include "platform/monitor_teclas.h"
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
#include "platform/ventanas.h"

namespace tramola {

// Every facility of one backend, as one bundle of references. A backend's assembly function
// fills it (the simulated desktop's, the POSIX one's, the Linux desktop's); only the executables'
// composition root chooses which, assembles it once, and hands the same bundle to every
// subsystem. Each subsystem takes from it only what it uses.
struct Plataforma {
  Reloj& reloj;
  ColaPrincipal& cola;
  AlmacenPreferencias& preferencias;
  CentroNotificaciones& notificaciones;
  Multitouch& multitouch;
  Eventos& eventos;
  RegistroSistema& registro;
  Intenciones& intenciones;
  ServiciosSistema& servicios;
  // The choosers of the settings window and the key monitor of its shortcut editor: the
  // toolkit's, where the application has one.
  PanelAbrir& panel;
  MonitorTeclas& monitorTeclas;
  SistemaArchivos& archivos;
  Procesos& procesos;
  EspacioTrabajo& espacio;
  Pantallas& pantallas;
  // The lid helper daemon: its registration with the system, and the channel to it.
  ServicioZevadizi& zevadizi;
  CanalZevadizi& canalZevadizi;
  Accesibilidad& accesibilidad;
  Ventanas& ventanas;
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
  // The keyboard's Caps Lock delay.
  DemoraBloqMayus& demoraBloqMayus;
};

// Facilities that take the place of a bundle's own: each one given replaces the bundle's, the
// rest stay. This is the one way an assembly puts a better implementation where another has an
// absent one: the Linux desktop its touchpads and XTest output over the POSIX machine's, the
// toolkit its choosers once it exists, a test its stand-in over the simulated desktop's.
struct Reemplazos {
  Reloj* reloj = nullptr;
  ColaPrincipal* cola = nullptr;
  AlmacenPreferencias* preferencias = nullptr;
  CentroNotificaciones* notificaciones = nullptr;
  Multitouch* multitouch = nullptr;
  Eventos* eventos = nullptr;
  RegistroSistema* registro = nullptr;
  Intenciones* intenciones = nullptr;
  ServiciosSistema* servicios = nullptr;
  PanelAbrir* panel = nullptr;
  MonitorTeclas* monitorTeclas = nullptr;
  SistemaArchivos* archivos = nullptr;
  Procesos* procesos = nullptr;
  EspacioTrabajo* espacio = nullptr;
  Pantallas* pantallas = nullptr;
  ServicioZevadizi* zevadizi = nullptr;
  CanalZevadizi* canalZevadizi = nullptr;
  Accesibilidad* accesibilidad = nullptr;
  Ventanas* ventanas = nullptr;
  ListaVentanas* listaVentanas = nullptr;
  Portapapeles* portapapeles = nullptr;
  PanelesAviso* panelesAviso = nullptr;
  MedidorTexto* medidorTexto = nullptr;
  CatalogoApps* catalogoApps = nullptr;
  InstanciaApp* instancia = nullptr;
  PermisoAccesibilidad* permisoAccesibilidad = nullptr;
  Actualizador* actualizador = nullptr;
  DemoraBloqMayus* demoraBloqMayus = nullptr;
};
// One member each, in the same order: a facility added to one and not the other fails here.
static_assert(sizeof(Reemplazos) == sizeof(Plataforma));

// `base` with the facilities of `r` in place of its own.
Plataforma reemplazar(const Plataforma& base, const Reemplazos& r);

}  // namespace tramola
