/*
 * Sends mouse buttons and media keys to the X server through XTest and keeps a short-lived record
 * of what was sent. publicar sorts an event into boton or teclaMultimedia; both write a note in
 * diario_, then queue the request and flush it. Code that reads input back asks reconocer, telling
 * it whether the event came from one of the devices that dispositivosXTest lists. Other kinds of
 * event are dropped without a word.
 */
#include "backends/linux/eventos_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <string>
#include <string_view>

#include "backends/linux/traduccion_x11.h"
#include "platform/teclado.h"

namespace tramola::linux_ {

std::vector<int> dispositivosXTest(Display* dpy) {
  std::vector<int> r;
  int opcode, evento, error;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &evento, &error)) return r;
  int n = 0;
  XIDeviceInfo* info = XIQueryDevice(dpy, XIAllDevices, &n);
  for (int i = 0; i < n; ++i) {
    // The server names them after their master: "Virtual core XTEST pointer", "… XTEST keyboard".
    std::string_view nombre = info[i].name ? info[i].name : "";
    if (nombre.ends_with(" XTEST pointer") || nombre.ends_with(" XTEST keyboard")) {
      r.push_back(info[i].deviceid);
    }
  }
  XIFreeDeviceInfo(info);
  return r;
}

void DiarioPropio::olvidarViejas() {
  // Notes are appended in time order, so the front is the oldest and the loop can stop at the
  // first one still young. With kVidaNota at 1.0, a note taken at 10.0 survives a check at 11.0
  // and goes at 11.5.
  const double ahora = reloj_.monotonico();
  while (!notas_.empty() && ahora - notas_.front().cuando > kVidaNota) notas_.pop_front();
}

void DiarioPropio::anotar(int tipoX, unsigned detalle) {
  olvidarViejas();
  if (notas_.size() == kMaxNotas) notas_.pop_front();
  notas_.push_back({tipoX, detalle, reloj_.monotonico()});
}

bool DiarioPropio::reconocer(int tipoX, unsigned detalle, bool desdeXTest) {
  olvidarViejas();
  if (!desdeXTest) return false;
  for (auto it = notas_.begin(); it != notas_.end(); ++it) {
    if (it->tipoX == tipoX && it->detalle == detalle) {
      // One note answers for one event: two equal presses leave two notes, and a third equal press
      // finds none. The return must follow at once, as erase invalidates the iterator.
      notas_.erase(it);
      return true;
    }
  }
  return false;
}

std::unique_ptr<EventosX11> EventosX11::abrir(ConexionX11& conexion, const Reloj& reloj,
                                              RegistroSistema& registro, std::string& error) {
  Display* dpy = conexion.pantalla();
  int evento, errorBase, mayor, menor;
  if (!XTestQueryExtension(dpy, &evento, &errorBase, &mayor, &menor)) {
    error = "el servidor X de " + conexion.nombre() + " no tiene la extensión XTest";
    return nullptr;
  }
  return std::unique_ptr<EventosX11>(new EventosX11(dpy, reloj, registro));
}

ManijaTap EventosX11::crearTap(UbicacionTap, OpcionTap, std::uint64_t, CallbackTap) {
  return nullptr;
}

void EventosX11::publicar(const Evento& e, UbicacionTap) {
  namespace te = tipo_evento;
  switch (e.tipo) {
    case te::kIzquierdoAbajo:
      return boton(botonX(0), true);
    case te::kIzquierdoArriba:
      return boton(botonX(0), false);
    case te::kOtroAbajo:
      return boton(botonX(e.boton), true);
    case te::kOtroArriba:
      return boton(botonX(e.boton), false);
    case te::kDefinidoPorSistema:
      if (e.subtipo == kSubtipoTeclasAuxiliares) teclaMultimedia(e);
      return;
    default:
      return;
  }
}

// At the pointer: X puts a synthetic button where the pointer is.
void EventosX11::boton(unsigned b, bool abajo) {
  // A button that botonX turns into 0 stops before the diary, which would otherwise hold a note no
  // event could claim.
  if (b == 0) return;
  diario_.anotar(abajo ? ButtonPress : ButtonRelease, b);
  // The last argument is a delay in milliseconds; CurrentTime is 0, so the server acts at once.
  // Xlib only buffers the request, hence the flush.
  XTestFakeButtonEvent(dpy_, b, abajo, CurrentTime);
  XFlush(dpy_);
}

void EventosX11::teclaMultimedia(const Evento& e) {
  const auto tipo = tipoTeclaAuxiliar(e.data1);
  const auto estado = estadoTeclaAuxiliar(e.data1);
  if (estado != kEstadoPresionada && estado != kEstadoSoltada) return;
  const unsigned long keysym = keysymMultimedia(tipo);
  if (keysym == 0) return;
  const KeyCode codigo = XKeysymToKeycode(dpy_, keysym);
  if (codigo == 0) {
    // insert reports true just the first time, so a press, its release and later tries share one
    // log line per keysym.
    if (sinTecla_.insert(keysym).second) {
      const char* nombre = XKeysymToString(keysym);
      registro_.escribir(std::string("Tramola: el mapa de teclado de X no tiene la tecla ") +
                         (nombre ? nombre : "?") + "; no se puede enviar");
    }
    return;
  }
  const bool abajo = estado == kEstadoPresionada;
  diario_.anotar(abajo ? KeyPress : KeyRelease, codigo);
  XTestFakeKeyEvent(dpy_, codigo, abajo, CurrentTime);
  XFlush(dpy_);
}

std::optional<Punto> EventosX11::posicionPuntero() {
  Window raiz, hijo;
  int rx, ry, wx, wy;
  unsigned mascara;
  if (!XQueryPointer(dpy_, DefaultRootWindow(dpy_), &raiz, &hijo, &rx, &ry, &wx, &wy, &mascara)) {
    return std::nullopt;  // the pointer is on another screen
  }
  return Punto{static_cast<double>(rx), static_cast<double>(ry)};
}

}  // namespace tramola::linux_
