// Tramola's link with KWin, loaded by Tramola over D-Bus (org.kde.KWin /Scripting) from a copy it
// writes for itself, with its own unique bus name in place of the marker below.
//
// It tells Tramola which window has the keyboard (and the screens) at every activation, and it
// carries out Tramola's window requests. A script cannot be called into, so it asks for them: it
// calls Tramola's Pedido, whose answer Tramola holds back until it has a request (or until a quiet
// while has passed, before D-Bus' own time-out), carries the request out, answers with Hecho and
// asks again. KWin 5.27 (workspace.activeClient, clientActivated) and KWin 6 (activeWindow,
// windowActivated) are told apart by what the workspace offers.
//
// callDBus takes at most nine arguments after the method and stops at the first undefined one:
// every value sent is made a string, a whole number or a boolean first.

var SERVICIO = "@SERVICIO@";
var RUTA = "/com/quorvane/Tramola/KWin";
var INTERFAZ = "com.quorvane.Tramola.KWin";

var seis = typeof workspace.windowActivated !== "undefined";

function texto(v) {
  return v === undefined || v === null ? "" : String(v);
}

function entero(v) {
  var n = Number(v);
  return isFinite(n) ? Math.round(n) : 0;
}

function activa() {
  return seis ? workspace.activeWindow : workspace.activeClient;
}

function ventanas() {
  return seis ? workspace.windowList() : workspace.clientList();
}

function porId(id) {
  var lista = ventanas();
  for (var i = 0; i < lista.length; ++i) {
    if (texto(lista[i].internalId) === id) return lista[i];
  }
  return null;
}

// Every screen with its frame and work area (KWin's MaximizeArea: without the panels).
function pantallas() {
  var r = [];
  var escritorio = workspace.currentDesktop;
  if (seis) {
    var salidas = workspace.screens;
    for (var i = 0; i < salidas.length; ++i) {
      r.push({
        salida: salidas[i],
        marco: workspace.clientArea(KWin.ScreenArea, salidas[i], escritorio),
        area: workspace.clientArea(KWin.MaximizeArea, salidas[i], escritorio)
      });
    }
  } else {
    for (var j = 0; j < workspace.numScreens; ++j) {
      r.push({
        salida: j,
        marco: workspace.clientArea(KWin.ScreenArea, j, escritorio),
        area: workspace.clientArea(KWin.MaximizeArea, j, escritorio)
      });
    }
  }
  return r;
}

function rectTexto(g) {
  return [entero(g.x), entero(g.y), entero(g.width), entero(g.height)].join(",");
}

function indiceActiva(lista) {
  for (var i = 0; i < lista.length; ++i) {
    if (lista[i].salida === workspace.activeScreen) return i;
  }
  return lista.length > 0 ? 0 : -1;
}

function informar() {
  var v = activa();
  var lista = pantallas();
  var partes = [];
  for (var i = 0; i < lista.length; ++i) {
    partes.push(rectTexto(lista[i].marco) + "," + rectTexto(lista[i].area));
  }
  var app = v ? texto(v.desktopFileName) : "";
  if (v && app === "") app = texto(v.resourceClass);
  callDBus(SERVICIO, RUTA, INTERFAZ, "Frente",
           v ? texto(v.internalId) : "", app, v ? entero(v.pid) : 0, v ? texto(v.caption) : "",
           v ? Boolean(v.dialog || v.transient) : false, v ? Boolean(v.modal) : false,
           indiceActiva(lista), partes.join(";"));
}

// The work area of the screen that holds the middle of `g`, else of the window's own screen.
function areaPara(v, g) {
  var cx = g.x + g.width / 2;
  var cy = g.y + g.height / 2;
  var lista = pantallas();
  for (var i = 0; i < lista.length; ++i) {
    var m = lista[i].marco;
    if (cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) return lista[i].area;
  }
  return workspace.clientArea(KWin.MaximizeArea, v);
}

function dentroDe(g, a) {
  var ancho = Math.max(1, Math.min(g.width, a.width));
  var alto = Math.max(1, Math.min(g.height, a.height));
  var x = Math.min(Math.max(g.x, a.x), a.x + a.width - ancho);
  var y = Math.min(Math.max(g.y, a.y), a.y + a.height - alto);
  return {x: entero(x), y: entero(y), width: entero(ancho), height: entero(alto)};
}

function hecho(serie, ok, g, t) {
  callDBus(SERVICIO, RUTA, INTERFAZ, "Hecho", entero(serie), Boolean(ok), g ? entero(g.x) : 0,
           g ? entero(g.y) : 0, g ? entero(g.width) : 0, g ? entero(g.height) : 0, texto(t));
}

function cumplir(serie, verbo, id, x, y, ancho, alto) {
  if (verbo === "nada") return;
  var v = porId(id);
  if (!v) {
    hecho(serie, false, null, "");
    return;
  }
  if (verbo === "marco") {
    hecho(serie, true, v.frameGeometry, "");
  } else if (verbo === "titulo") {
    hecho(serie, true, null, v.caption);
  } else if (verbo === "fijarMarco") {
    // As a window moved by hand: out of full screen and of maximised first.
    if (v.fullScreen) v.fullScreen = false;
    if (typeof v.setMaximize === "function") v.setMaximize(false, false);
    var g = dentroDe({x: x, y: y, width: ancho, height: alto}, areaPara(v, {x: x, y: y, width: ancho, height: alto}));
    v.frameGeometry = g;
    hecho(serie, true, g, "");
  } else if (verbo === "minimizar") {
    v.minimized = true;
    hecho(serie, true, null, "");
  } else if (verbo === "pantallaCompleta") {
    v.fullScreen = x !== 0;
    hecho(serie, true, null, "");
  } else {
    hecho(serie, false, null, "");
  }
}

function pedir() {
  callDBus(SERVICIO, RUTA, INTERFAZ, "Pedido", function (serie, verbo, id, x, y, ancho, alto) {
    try {
      cumplir(serie, verbo, id, x, y, ancho, alto);
    } catch (e) {
      hecho(serie, false, null, texto(e));
    }
    pedir();
  });
}

// The title of the window with the keyboard, followed while it has it.
var conTitulo = null;

function alActivar() {
  // The window that had it may be gone already.
  try {
    if (conTitulo) conTitulo.captionChanged.disconnect(informar);
  } catch (e) {
  }
  conTitulo = activa();
  if (conTitulo) conTitulo.captionChanged.connect(informar);
  informar();
}

if (seis) {
  workspace.windowActivated.connect(alActivar);
  workspace.screensChanged.connect(informar);
} else {
  workspace.clientActivated.connect(alActivar);
  workspace.numberScreensChanged.connect(informar);
}
workspace.virtualScreenGeometryChanged.connect(informar);
alActivar();
pedir();
