#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/teclado.h"

namespace tramola {

// A line that tells the user what is missing, and the exact command that fixes it (copied by a
// button beside it); the command is empty when there is nothing to type.
struct Indicacion {
  std::string texto;
  std::string orden;
  bool operator==(const Indicacion&) const = default;
};

// A choice of a pop-up: its label and the value it stores.
struct OpcionTexto {
  std::string etiqueta;
  std::int64_t valor = 0;
};

// The user-facing texts that name a place, an application or a key of the system Tramola runs
// on: the System Settings panes, the Finder, the Dock, the modifier symbols... As built, the
// macOS texts; a desktop that has other places and keys gives its own table, once, to the whole
// application (the shell and the windows). Texts that name nothing of the system are not here.
struct Textos {
  // The shell: the permission window's title and the menu row that opens it; the menu-bar
  // item's hover text while the permission is missing ("" for none).
  std::string tituloPermiso = "Permiso de Accesibilidad";
  // The bubble after the newest download is copied: how to paste it.
  std::string copiado = "Copiado: pegalo con ⌘V";
  std::string filaMenuPermiso = "Dar permiso de Accesibilidad…";
  std::string ayudaSinPermiso;
  // The hover text instead, where a command grants the permission: "%@" stands for the command.
  std::string ayudaSinPermisoConOrden;
  // The alert about another running copy that could not be asked to show its window: how to
  // close that copy; "" keeps the Mac's.
  std::string informeOtraCopia;

  // The permission window. `permisoFalta` is shown while the permission is missing; where the
  // permission is granted by a command, the command follows it, then `permisoTrasOrden`.
  std::string permisoFalta =
      "Para simular clicks, teclas y controles de música, macOS pide el permiso de "
      "**Accesibilidad**.\n"
      "\n"
      "1. Tocá el botón de abajo.\n"
      "2. En la lista, prendé **Tramola**.\n"
      "\n"
      "La app no guarda ni envía lo que escribís: solo mira las teclas que tiene asignadas.";
  std::string permisoTrasOrden;
  std::string botonPermiso = "Abrir Accesibilidad en Ajustes del Sistema";
  std::string botonCopiarOrden = "Copiar la orden";
  std::string permisoListo =
      "Los gestos del trackpad y las teclas ya funcionan. Podés cerrar esta ventana.";

  // General tab.
  std::string filaPermiso = "Accesibilidad";
  std::string notaPermiso = "Sin este permiso no se pueden simular clicks ni teclas.";
  // In place of `notaPermiso` while a permission granted by a command is missing; "" keeps it.
  std::string notaPermisoFalta;
  // With the permission and no touchpad at all; "" for no line.
  std::string sinTouchpad;
  std::string filaTrackpads = "Trackpads detectados";
  // Where the system's packages update Tramola: shown instead of the update controls when there
  // is no update package; "" keeps the development copy's caption.
  std::string actualizacionesDelSistema;

  // Trackpad tab.
  std::string pestanaTrackpad = "Trackpad";
  // What the device is called in the brightness zone's caption.
  std::string nombreTrackpad = "trackpad";
  std::string missionControl = "Arriba / abajo: Mission Control / App Exposé";
  std::string notaBotonVerde =
      "Click: la ventana ocupa toda la pantalla en el escritorio actual (otro click la devuelve "
      "a su tamaño). Con ⌥ Option: pantalla completa en un escritorio nuevo.";
  std::string notaGestosSistema =
      "Para que estos gestos no choquen con los de macOS, en Ajustes del Sistema › Trackpad › "
      "Más gestos dejá Mission Control y Exposé desactivados y Cambiar de espacio con 3 dedos.";
  std::string botonAjustesTrackpad = "Abrir ajustes del trackpad";

  // Keyboard tab.
  // Under the F-key rows: how a key that opens an app still reaches the application in front.
  std::string notaTeclasF =
      "Con fn apretada, la tecla llega a la app de adelante como una F normal.";
  std::string notaF5 =
      "Con Chrome, Safari u otro navegador adelante, F5 recarga como en Windows. En el resto de "
      "las apps hace lo que tenga asignado.";
  std::vector<OpcionTexto> opcionesTeclasVentanas{
      {"⌃ ⌥  Control + Option", 786432},  {"⌥  Option", 524288},
      {"⌥ ⌘  Option + Command", 1572864}, {"⌃ ⌘  Control + Command", 1310720},
      {"⇧ ⌥  Shift + Option", 655360},
  };
  std::string notaTeclasVentanas =
      "← o →: pantalla dividida, y macOS te deja elegir la ventana de la otra mitad. ↑: ocupa "
      "toda la pantalla (otra vez, vuelve a su tamaño). ↓: minimiza.";
  std::string avisoSoloOpcion =
      "Con ⌥ solo, ⌥← y ⌥→ dejan de saltar de a una palabra mientras escribís.";
  std::string filaDock = "Toque simple de ⌘: mostrar el Dock";
  std::string notaDock = "Sirve con el Dock en \"Ocultar y mostrar automáticamente\".";
  std::string filaArroba = "⌘ 2 escribe @";
  std::string notaBloqMayus =
      "macOS espera un instante antes de prender Bloq Mayús para que no se active al rozarla. Así "
      "responde al toque.";
  std::string filaDescarga = "⌃⌥D copia el último archivo descargado";
  std::string notaDescarga =
      "Copia el último archivo descargado en la carpeta (el archivo, no la ruta) para pegarlo con "
      "⌘V en un chat, un mail o una carpeta. Los archivos movidos, recibidos por AirDrop o sacados "
      "de un .zip conservan su fecha y no cuentan como el último. Si usás Rectangle o Magnet, ⌃⌥D "
      "es su \"primer tercio\": apagalo acá.";
  std::string filaFinderEnter = "Enter abre en el Finder";
  std::string notaFinderEnter = "⌥ Option + Enter cambia el nombre.";
  std::string filaFinderBorrar = "⌫ vuelve atrás en el Finder";
  std::string notaFinderBorrar =
      "Mientras escribís un nombre o buscás, Enter y ⌫ hacen lo de siempre. ⌘⌫ sigue mandando a "
      "la Papelera.";
  // Where the application choosers start.
  std::string carpetaApps = "/Applications";

  // The file shortcuts: the section's caption and the editor's warnings.
  std::string notaAtajos =
      "Abre la carpeta en el Finder o el archivo con su app, desde cualquier app. En las apps "
      "exceptuadas la combinación hace lo de siempre.";
  std::string avisoSinModificador = "Usá al menos ⌘, ⌃, ⌥ o fn junto con la tecla.";
  std::string avisoArroba = "⌘2 ya escribe @: con este atajo deja de hacerlo.";
  std::string avisoDescarga = "⌃⌥D ya copia la última descarga: con este atajo deja de hacerlo.";
  // Follows the combination's label.
  std::string avisoSistema =
      " es un atajo de macOS o de muchas apps: deja de funcionar en todas, salvo en las "
      "exceptuadas.";
  // How combinations are written for the user. The stored labels are the Mac's ("⌃⌥D"), and
  // shown as they are in its style; in another, they are written anew from their modifiers and
  // their key's name.
  EstiloTeclas estiloTeclas = EstiloTeclas::mac;

  // The lid section: the note under it, and what the section says while the helper is missing.
  std::string notaTapa =
      "Con la tapa abierta se duerme como siempre. El tiempo cuenta desde que se cierra la tapa "
      "sin usarla. Usa un ayudante con permiso de administrador (se instala una vez).";
  // Where the helper comes installed rather than approved in a settings page: what is missing,
  // looked up when the section is drawn, and no button to a settings page. Empty: the
  // controller's own text and the button to the login items.
  std::function<std::optional<Indicacion>()> ayudanteFalta;
  // What the section says instead of "Activo." while the helper answers but cannot change the
  // system's sleep, and where to see why (a command to copy, or none).
  Indicacion tapaSinControl{
      "El ayudante responde, pero no puede cambiar el reposo: al cerrar la tapa se duerme como "
      "siempre. El motivo está en su registro.",
      ""};
};

}  // namespace tramola
