#include "backends/linux/eventos_x11.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "engine/acciones_gestos.h"

namespace tramola::linux_ {
namespace {

// Protocol errors are not fatal to Tramola: one line, and the action is simply lost.
int alErrorX(Display* dpy, XErrorEvent* e) {
  char texto[256] = {};
  XGetErrorText(dpy, e->error_code, texto, sizeof texto);
  std::string linea = std::string("Tramola: error de X11: ") + texto + "\n";
  [[maybe_unused]] auto r = ::write(STDERR_FILENO, linea.data(), linea.size());
  return 0;
}

// Mouse buttons from the platform's numbering (0 left, 1 right, 2 centre, 3 and on the others)
// to X's (1 left, 2 centre, 3 right, 4 to 7 the wheel, 8 and on the others).
unsigned botonX(std::int64_t boton) {
  switch (boton) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 2;
    default:
      return boton > 2 && boton < 32 ? static_cast<unsigned>(boton) + 5 : 0;
  }
}

}  // namespace

unsigned long keysymMultimedia(std::uint32_t tipo) {
  namespace tm = tecla_multimedia;
  switch (tipo) {
    case tm::kSubirVolumen:
      return XF86XK_AudioRaiseVolume;
    case tm::kBajarVolumen:
      return XF86XK_AudioLowerVolume;
    case tm::kSubirBrillo:
      return XF86XK_MonBrightnessUp;
    case tm::kBajarBrillo:
      return XF86XK_MonBrightnessDown;
    case 7:
      return XF86XK_AudioMute;
    case 14:
      return XF86XK_Eject;
    case tm::kReproducirPausar:
      return XF86XK_AudioPlay;
    case tm::kSiguiente:
      return XF86XK_AudioNext;
    case tm::kAnterior:
      return XF86XK_AudioPrev;
    case 19:
      return XF86XK_AudioForward;
    case 20:
      return XF86XK_AudioRewind;
    case 21:
      return XF86XK_KbdBrightnessUp;
    case 22:
      return XF86XK_KbdBrightnessDown;
    case 23:
      return XF86XK_KbdLightOnOff;
    default:
      return 0;
  }
}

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
      notas_.erase(it);
      return true;
    }
  }
  return false;
}

std::unique_ptr<EventosX11> EventosX11::abrir(const std::optional<std::string>& pantalla,
                                              const Reloj& reloj, RegistroSistema& registro,
                                              std::string& error) {
  Display* dpy = XOpenDisplay(pantalla ? pantalla->c_str() : nullptr);
  if (!dpy) {
    error = "no se pudo abrir la pantalla " +
            (pantalla ? *pantalla : std::string(XDisplayName(nullptr)));
    return nullptr;
  }
  int evento, errorBase, mayor, menor;
  if (!XTestQueryExtension(dpy, &evento, &errorBase, &mayor, &menor)) {
    XCloseDisplay(dpy);
    error = "el servidor X no tiene la extensión XTest";
    return nullptr;
  }
  XSetErrorHandler(alErrorX);
  return std::unique_ptr<EventosX11>(new EventosX11(dpy, reloj, registro));
}

EventosX11::~EventosX11() {
  XCloseDisplay(dpy_);
}

ManijaTap EventosX11::crearTap(UbicacionTap, OpcionTap, std::uint64_t, CallbackTap) {
  return nullptr;
}

void EventosX11::publicar(const Evento& e, UbicacionTap) {
  namespace te = tipo_evento;
  switch (e.tipo) {
    case te::kIzquierdoAbajo:
      return boton(1, true);
    case te::kIzquierdoArriba:
      return boton(1, false);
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
  if (b == 0) return;
  diario_.anotar(abajo ? ButtonPress : ButtonRelease, b);
  XTestFakeButtonEvent(dpy_, b, abajo, CurrentTime);
  XFlush(dpy_);
}

void EventosX11::teclaMultimedia(const Evento& e) {
  const auto tipo = static_cast<std::uint32_t>((e.data1 >> 16) & 0xFFFF);
  const auto estado = static_cast<std::uint64_t>(e.data1 & 0xFF00);
  if (estado != kEstadoPresionada && estado != kEstadoSoltada) return;
  const unsigned long keysym = keysymMultimedia(tipo);
  if (keysym == 0) return;
  const KeyCode codigo = XKeysymToKeycode(dpy_, keysym);
  if (codigo == 0) {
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
