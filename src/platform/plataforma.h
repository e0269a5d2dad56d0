#pragma once

#include "platform/almacen_preferencias.h"
#include "platform/archivos.h"
#include "platform/cola_principal.h"
#include "platform/dock.h"
#include "platform/eventos.h"
#include "platform/multitouch.h"
#include "platform/notificaciones.h"
#include "platform/panel_abrir.h"
#include "platform/registro_sistema.h"
#include "platform/reloj.h"
#include "platform/servicios.h"

namespace tramola {

// Every facility, as one bundle that main() fills from a backend.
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
};

// The platform the process-wide instances are built from. main() installs it once, before any
// of them is first used.
void instalarPlataforma(const Plataforma& p);
const Plataforma& plataformaInstalada();

}  // namespace tramola
