/*
 * Supplies the Linux wording of the application and decides, row by row, whether a setting acts in
 * the present session. alcanceLinux judges a row by session, input service and desktop, and
 * alcanceEnWayland then narrows a row that acts by what the Wayland desktop offers. For the lid
 * helper, leerAyudante takes a snapshot of the system, indicacionAyudante turns it into a text
 * with a command, and lineaAyudante folds that into one log line. The deciding functions work from
 * their arguments, so any state can be tried by passing it in.
 */
#include "main/textos_linux.h"

#include <unistd.h>

#include "ajustes/esquema_ajustes.h"
#include "ajustes/teclas_guardadas.h"
#include "backends/linux/evdev/permiso_linux.h"
#include "backends/linux/x11/eventos_x11.h"
#include "backends/posix/canal_zevadizi_posix.h"
#include "platform/teclado.h"

namespace tramola {

// Starts from a default Textos and overwrites fields, so a field not assigned here keeps its
// default.
Textos textosLinux(const std::string& version) {
  Textos t;
  t.tituloPermiso = "Permiso para leer el touchpad";
  t.copiado = "Copiado: pegalo con Ctrl+V";
  t.filaMenuPermiso = "Dar permiso para leer el touchpad…";
  t.ayudaSinPermiso = "Tramola: le falta permiso para leer el touchpad";
  // The %@ is not filled in here and sits on a line of its own, where the command goes; keep it
  // when rewording.
  t.ayudaSinPermisoConOrden =
      "Tramola: le falta permiso para leer el touchpad. Corré en una terminal\n%@\ny volvé a "
      "iniciar la sesión.";
  t.informeOtraCopia =
      "Hay otra copia de Tramola abierta, pero no contestó. Cerrala antes de abrir esta: Salir, "
      "en su ícono o en su ventana de ajustes (si no aparece ninguno: pkill -x tramola).";
  // Ends at the colon of step 1, and permisoTrasOrden opens with step 2: the command is shown
  // between them, so the two texts must keep their numbering in step.
  t.permisoFalta =
      "Para ver los dedos en el touchpad, Tramola tiene que poder leerlo. Con el paquete "
      "instalado, la sesión que está adelante en esta máquina lo lee sin pedir nada (solo el "
      "touchpad, no el teclado). Si igual falta, esta sesión no es esa (es remota, o no la abrió "
      "el gestor de sesiones) o Tramola no vino del paquete: queda el grupo **input**, que lee "
      "el touchpad y también el teclado.\n"
      "\n"
      "1. Copiá esta orden y corréla en una terminal:";
  t.permisoTrasOrden =
      "2. Cerrá la sesión y volvé a entrar: el grupo nuevo vale desde la próxima sesión.\n"
      "\n"
      "La app no guarda ni envía lo que escribís: solo mira las teclas que tiene asignadas.";
  t.permisoListo = "Los gestos del touchpad y las teclas ya funcionan. Podés cerrar esta ventana.";
  t.filaPermiso = "Leer el touchpad";
  t.notaPermiso = "Sin este permiso Tramola no ve los dedos en el touchpad.";
  // Built from notaPermiso, which must already be assigned; the added sentence brings its own
  // leading space.
  t.notaPermisoFalta =
      t.notaPermiso + " Corré la orden en una terminal y volvé a iniciar la sesión.";
  t.sinTouchpad = "Tramola puede leer los touchpads, pero no encontró ninguno.";
  t.filaTrackpads = "Touchpads detectados";
  // An empty version reads "Esta es la versión sin número."; with "1.4" it reads "Esta es la
  // versión 1.4.", the full stop coming from the literal that follows.
  t.actualizacionesDelSistema =
      "Esta es la versión " + (version.empty() ? std::string("sin número") : version) +
      ". Tramola se actualiza con el resto del sistema, desde el gestor de paquetes (sudo apt "
      "upgrade).";

  t.pestanaTrackpad = "Touchpad";
  t.nombreTrackpad = "touchpad";
  t.missionControl = "Arriba / abajo: vista de ventanas / ventanas de la app";
  t.notaBotonVerde =
      "Click en maximizar: la ventana ocupa toda la pantalla (otro click la devuelve a su "
      "tamaño). Con Alt: pantalla completa.";
  t.notaGestosSistema =
      "Para que estos gestos no choquen con los del escritorio, apagá en sus ajustes del "
      "touchpad los gestos de tres y cuatro dedos que tenga.";
  t.botonAjustesTrackpad = "Abrir ajustes del touchpad";

  // Only the F key itself opens the app: the media or brightness key printed on it stays the
  // desktop's, and another modifier lets the key through.
  t.notaTeclasF =
      "Abre la app la tecla F misma (en muchos teclados, con Fn); la de volumen o brillo que "
      "comparte su lugar sigue siendo del escritorio. Con Shift, Ctrl o Alt apretada, la tecla "
      "llega a la app de adelante.";
  t.notaF5 =
      "Con Chrome, Firefox u otro navegador adelante, F5 recarga la página. En el resto de las "
      "apps hace lo que tenga asignado.";
  // The values are the settings' own form of the modifiers.
  auto guardados = modificadoresParaGuardar;
  // Each label is typed by hand beside the value built from the flags, so both must be changed
  // together. The values go through modificadoresParaGuardar so that they compare equal to what
  // the settings hold.
  t.opcionesTeclasVentanas = {
      {"Ctrl + Alt", guardados(kCtrl | kAlt)},   {"Alt", guardados(kAlt)},
      {"Alt + Super", guardados(kAlt | kSuper)}, {"Ctrl + Super", guardados(kCtrl | kSuper)},
      {"Shift + Alt", guardados(kMayus | kAlt)},
  };
  t.notaTeclasVentanas =
      "← o →: la ventana ocupa esa mitad de la pantalla. ↑: ocupa toda la pantalla (otra vez, "
      "vuelve a su tamaño). ↓: minimiza.";
  t.avisoSoloOpcion =
      "Con Alt solo, Alt+← y Alt+→ dejan de ir atrás y adelante en el navegador y en el gestor "
      "de archivos.";
  t.filaDock = "Toque simple de Super: mostrar la vista de ventanas";
  t.notaDock = "La misma vista que abren tres dedos hacia arriba en el touchpad.";
  t.filaArroba = "Super+2 escribe @";
  t.notaBloqMayus = "Bloq Mayús se prende en cuanto se toca.";
  t.filaDescarga = "Ctrl+Alt+D copia el último archivo descargado";
  // The newest is the newest file of the folder by its birth: a file moved in from the same disk
  // keeps its own; one taken out of a .zip is written anew.
  t.notaDescarga =
      "Copia el último archivo descargado en la carpeta (el archivo, no la ruta) para pegarlo "
      "con Ctrl+V en un chat, un mail o una carpeta. Un archivo movido ahí desde otra carpeta del "
      "mismo disco conserva su fecha y no cuenta como el último; uno sacado de un .zip es nuevo y "
      "sí cuenta.";
  t.filaFinderEnter = "Enter abre en el gestor de archivos";
  t.notaFinderEnter = "F2 cambia el nombre.";
  t.filaFinderBorrar = "Retroceso vuelve atrás en el gestor de archivos";
  t.notaFinderBorrar =
      "Mientras escribís un nombre o buscás, Enter y Retroceso hacen lo de siempre. Supr sigue "
      "mandando a la Papelera.";
  t.carpetaApps = "/usr/share/applications";

  t.notaAtajos =
      "Abre la carpeta en el gestor de archivos o el archivo con su app, desde cualquier app. En "
      "las apps exceptuadas la combinación hace lo de siempre.";
  t.avisoSinModificador = "Usá al menos Ctrl, Alt, Super o Fn junto con la tecla.";
  t.avisoArroba = "Super+2 ya escribe @: con este atajo deja de hacerlo.";
  t.avisoDescarga = "Ctrl+Alt+D ya copia la última descarga: con este atajo deja de hacerlo.";
  // Begins with a space and has no subject: it continues a sentence that opens with the shortcut.
  t.avisoSistema =
      " es un atajo del escritorio o de muchas apps: deja de funcionar en todas, salvo en las "
      "exceptuadas.";
  t.estiloTeclas = EstiloTeclas::escritorioLinux;

  t.notaTapa =
      "Con la tapa abierta se duerme como siempre. El tiempo cuenta desde que se cierra la tapa "
      "sin usarla. Usa un ayudante con permiso de administrador, que instala el paquete de "
      "Tramola.";
  // Reads the helper's state on each call, not once when the texts are built, so the answer can
  // change after the user installs or starts something. It captures nothing and can outlive this
  // function.
  t.ayudanteFalta = [] { return indicacionAyudante(leerAyudante()); };
  // Covers what indicacionAyudante cannot tell: with the group in order and the socket answering,
  // that function finds nothing missing.
  t.tapaSinControl = {
      "El ayudante responde, pero no puede cambiar el reposo de esta máquina (no encontró logind "
      "en el bus del sistema, o logind no le dio el bloqueo): al cerrar la tapa se duerme como "
      "siempre. El motivo está en el registro del sistema:",
      "journalctl -u tramola-zevadizi"};
  return t;
}

// Each test takes for granted that the earlier ones passed: package, then group, then service.
// There is no answer for "all is well", so it is for callers that already know the service does
// not answer. With the group present, process out and user in, it asks for a new login; with both
// out, it gives the usermod command.
std::string lineaSinServicio(bool grupoExiste, bool procesoEnGrupo, bool usuarioEnGrupo,
                             const std::string& usuario) {
  const std::string inicio =
      "En Wayland, Tramola lee el teclado por su servicio tramola-entrada, que no contesta. ";
  if (!grupoExiste) {
    return inicio + "Viene en el paquete de Tramola: make deb && sudo apt install ./tramola_*.deb";
  }
  // A process gets its groups at login, so a user added later is in the database while the running
  // session still lacks the group.
  if (!procesoEnGrupo && usuarioEnGrupo) {
    return inicio + "Ya estás en el grupo tramola: cerrá la sesión y volvé a entrar.";
  }
  if (!procesoEnGrupo) {
    return inicio + "Tu usuario no está en el grupo tramola: sudo usermod -aG tramola " + usuario +
           " y volvé a iniciar la sesión.";
  }
  // Reached whenever the process holds the group, whatever the database says of the user.
  return inicio + "Prendelo: sudo systemctl enable --now tramola-entrada.socket";
}

// The order of the tests decides which reason is shown. The lone Super's row is both a keyboard
// row and an overview row: on Wayland without the service it reports the service, and only with it
// does the desktop's answer count.
Alcance alcanceLinux(TipoSesion sesion, std::string_view clave,
                     const std::function<Impedimento(Intencion)>& impedimento,
                     const TecladoLinux& teclado) {
  // The green button and the Finder are a Mac's.
  constexpr std::string_view kSoloMac[] = {
      ajuste::botonVerdeInvertido.clave,
      ajuste::finderEnterAbre.clave,
      ajuste::finderBorrarAtras.clave,
  };
  // Comes before any look at the session, so these rows are hidden in all of them.
  for (auto k : kSoloMac) {
    if (clave == k) return Alcance::oculto();
  }
  // X11 lets a program grab keys and read every client's input; a Wayland compositor gives keys
  // only to the focused window and has no standard way for another program to watch or take them:
  // there the keys come from the input service, below the session.
  constexpr std::string_view kTeclado[] = {
      ajuste::teclasF.clave,
      ajuste::f5RecargaNavegador.clave,
      ajuste::atajosArchivos.clave,
      ajuste::atajosVentanas.clave,
      ajuste::command2Arroba.clave,
      ajuste::escCierraCarteles.clave,
      ajuste::copiarUltimaDescarga.clave,
      ajuste::toqueCommandDock.clave,
      ajuste::bloqMayusSinDemora.clave,
  };
  // Other sessions skip this test. When `servicio` is false the caller must fill `faltaServicio`,
  // since that text becomes the row's whole explanation.
  if (sesion == TipoSesion::wayland) {
    for (auto k : kTeclado) {
      if (clave == k && !teclado.servicio) return Alcance::explicado(teclado.faltaServicio);
    }
  }
  // Calling an empty std::function throws, so without a desktop to ask the row is taken to act.
  if (!impedimento) return Alcance::actua();
  Impedimento i = Impedimento::ninguno;
  // Keys other than these two leave `i` at ninguno and never call `impedimento`.
  if (clave == ajuste::toqueCommandDock.clave) {
    i = impedimento(Intencion::lanzador);
  } else if (clave == ajuste::gestoMissionControl.clave) {
    // One row for both directions: it acts while either does.
    i = impedimento(Intencion::vistaGeneral);
    // The second answer replaces the first: if the overview is blocked but the app's windows are
    // not, the row acts; if both are blocked, the reason shown is that of the app's windows.
    if (i != Impedimento::ninguno) i = impedimento(Intencion::ventanasApp);
  }
  // With no default label, compilers that check switches over enums can point out a new
  // Impedimento left without a line; unhandled, it would count as acting.
  switch (i) {
    case Impedimento::ninguno:
      break;
    case Impedimento::sinVista:
      return Alcance::explicado(kLineaSinVistaGeneral);
    case Impedimento::delEscritorio:
      return Alcance::explicado(kLineaSuperGnome);
    case Impedimento::teclaDelEscritorio:
      return Alcance::explicado(kLineaSuperKde);
  }
  return Alcance::actua();
}

// A filled field of `oferta` is a refusal with its reason, and an empty one means the desktop
// offers that facility. A base that does not act is returned untouched, so an earlier reason is
// not overwritten.
Alcance alcanceEnWayland(Alcance base, std::string_view clave, const OfertaWayland& oferta) {
  if (base.caso != Alcance::Caso::actua) return base;
  if (clave == ajuste::atajosVentanas.clave) {
    // Window keys need both facilities; when both are refused, only the line about the front
    // window is shown.
    if (auto porque = oferta.frente ? oferta.frente : oferta.ventanas) {
      return Alcance::explicado(*porque);
    }
  } else if (clave == ajuste::escCierraCarteles.clave ||
             clave == ajuste::f5RecargaNavegador.clave) {
    if (oferta.frente) return Alcance::explicado(*oferta.frente);
  } else if (clave == ajuste::copiarUltimaDescarga.clave) {
    if (oferta.portapapeles) return Alcance::explicado(*oferta.portapapeles);
  } else if (clave == ajuste::atajosArchivos.clave) {
    // A reservation, not a refusal: the shortcuts still open files, and only the excepted apps go
    // unrecognised.
    if (oferta.frente) return Alcance::conReparo(kPrefijoSinExcepciones + *oferta.frente);
  }
  return base;
}

// The first name in the session's list that has a panel wins, whatever the order of the table. An
// empty list gives none.
std::optional<std::vector<std::string>> ordenAjustesTouchpad(std::string_view escritorios) {
  struct Panel {
    std::string_view escritorio;
    std::vector<std::string> orden;
  };
  // Names are compared whole and with their case, so "gnome" finds nothing.
  const Panel kPaneles[] = {
      {"GNOME", {"gnome-control-center", "mouse"}}, {"KDE", {"systemsettings", "kcm_touchpad"}},
      {"XFCE", {"xfce4-mouse-settings"}},           {"X-Cinnamon", {"cinnamon-settings", "mouse"}},
      {"Cinnamon", {"cinnamon-settings", "mouse"}}, {"MATE", {"mate-mouse-properties"}},
  };
  // For "ubuntu:GNOME" the first turn takes "ubuntu", finds no panel and leaves "GNOME", which
  // matches on the second.
  while (!escritorios.empty()) {
    auto fin = escritorios.find(':');
    auto uno = escritorios.substr(0, fin);
    // The last name has no ':' after it. Without the npos test, npos + 1 would wrap to 0, substr
    // would give the same text back and the loop would not end.
    escritorios = fin == std::string_view::npos ? std::string_view{} : escritorios.substr(fin + 1);
    for (const auto& p : kPaneles) {
      if (uno == p.escritorio) return p.orden;
    }
  }
  return std::nullopt;
}

// Works on a loop of its own that lasts only for this call, apart from the application's.
LecturaAyudante leerAyudante() {
  LecturaAyudante l;
  posix::BuclePosix bucle;
  // The channel is built on `bucle`, so it is declared after it and destroyed before it.
  posix::CanalZevadiziPosix canal(bucle, posix::rutaSocketZevadizi());
  l.responde = canal.responde();
  l.usuario = linux_::nombreUsuario();
  l.grupoExiste = linux_::existeGrupo("tramola");
  // Root counts as a member, so it is never told to join the group.
  l.procesoEnGrupo = ::geteuid() == 0 || linux_::procesoEnGrupo("tramola");
  // Asks about the name just stored in `l.usuario`, so it has to follow that assignment.
  l.usuarioEnGrupo = linux_::usuarioEnGrupo(l.usuario, "tramola");
  return l;
}

// Goes from the broadest lack to the narrowest, so the user is given one step at a time. Group
// membership is tested before `responde`: a session outside the group is told so even if the
// socket answered.
std::optional<Indicacion> indicacionAyudante(const LecturaAyudante& l) {
  if (!l.grupoExiste) {
    return Indicacion{
        "El ayudante no está instalado: viene en el paquete de Tramola. Armalo e instalalo "
        "desde la carpeta del código:",
        "make deb && sudo apt install ./tramola_*.deb"};
  }
  // Must precede the next test, which would otherwise tell a user already listed to run usermod
  // again.
  if (!l.procesoEnGrupo && l.usuarioEnGrupo) {
    return Indicacion{
        "Ya estás en el grupo tramola, pero esta sesión empezó antes: cerrá la sesión y volvé a "
        "entrar.",
        ""};
  }
  if (!l.procesoEnGrupo) {
    return Indicacion{
        "El paquete instaló el ayudante y su grupo tramola, pero tu usuario no está en el "
        "grupo. Agregalo y volvé a iniciar la sesión:",
        "sudo usermod -aG tramola " + l.usuario};
  }
  // Here the group exists and the process holds it, so the socket itself is what remains to be
  // started.
  if (!l.responde) {
    return Indicacion{"El paquete instaló el ayudante, pero su socket no escucha. Prendelo:",
                      "sudo systemctl enable --now tramola-zevadizi.socket"};
  }
  return std::nullopt;
}

// Shares indicacionAyudante's decisions, so the log and the settings window cannot disagree about
// the same reading.
std::optional<std::string> lineaAyudante(const LecturaAyudante& l) {
  auto i = indicacionAyudante(l);
  if (!i) return std::nullopt;
  // A copy whose first letter is lowered: "El ayudante" becomes "el ayudante". Only A to Z are
  // touched, so the first byte of an accented UTF-8 letter is left whole.
  std::string linea = i->texto;
  // After "no se pudo registrar el ayudante: ", in the middle of a line.
  if (!linea.empty() && linea[0] >= 'A' && linea[0] <= 'Z')
    linea[0] = static_cast<char>(linea[0] - 'A' + 'a');
  // The space is added only together with a command, so a line without one has no trailing blank.
  if (!i->orden.empty()) linea += " " + i->orden;
  return linea;
}

}  // namespace tramola
