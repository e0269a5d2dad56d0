/*
 * Sends synthetic keys and buttons to X and creates the taps that hear input. Ordinary keys go out
 * through salida_, media keys and buttons straight through XTest, and anotar records them in the
 * diary so that the listening tap can tell Tramola's input from the user's. A tap that may swallow
 * keys depends on the helper process that procesoTeclas starts on first need; one that only
 * listens uses EscuchaX11 on this same connection, with the same diary and translation.
 */
#include "backends/linux/x11/eventos_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <string>
#include <string_view>

#include "backends/linux/x11/captura_teclas_x11.h"
#include "backends/linux/x11/escucha_x11.h"
#include "backends/linux/x11/traduccion_x11.h"
#include "platform/teclado.h"

namespace tramola::linux_ {

// EscuchaX11 compares an event's source with these ids. Only the end of the name is matched,
// because a second master called Foo brings its own Foo XTEST pointer and Foo XTEST keyboard.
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

namespace {

// A listening tap that hears nothing, where the server cannot give it anything to hear.
class TapSordo final : public TapEventos {
 public:
  void habilitar(bool) override {}
};

}  // namespace

// Notes are added at the back with the time of adding, so the oldest is in front and the loop can
// stop at the first one still young enough.
void DiarioPropio::olvidarViejas() {
  const double ahora = reloj_.monotonico();
  while (!notas_.empty() && ahora - notas_.front().cuando > kVidaNota) notas_.pop_front();
}

void DiarioPropio::anotar(int tipoX, unsigned detalle) {
  olvidarViejas();
  if (notas_.size() == kMaxNotas) notas_.pop_front();
  notas_.push_back({tipoX, detalle, reloj_.monotonico()});
}

// Each note answers for one event: after a single note of KeyPress 38, the first XTest press of 38
// returns true and takes the note away, and a second returns false. Unclaimed notes, such as those
// of button releases, which the listening tap does not select, leave by age or when the diary is
// full.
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

std::unique_ptr<EventosX11> EventosX11::abrir(ConexionX11& conexion, ColaPrincipal& cola,
                                              VigiaDescriptores& vigia, const Reloj& reloj,
                                              RegistroSistema& registro, std::string& error) {
  Display* dpy = conexion.pantalla();
  int evento, errorBase, mayor, menor;
  // boton and teclaMultimedia post through XTest, so without it no object is made.
  if (!XTestQueryExtension(dpy, &evento, &errorBase, &mayor, &menor)) {
    error = "el servidor X de " + conexion.nombre() + " no tiene la extensión XTest";
    return nullptr;
  }
  return std::unique_ptr<EventosX11>(new EventosX11(conexion, cola, vigia, reloj, registro));
}

EventosX11::EventosX11(ConexionX11& conexion, ColaPrincipal& cola, VigiaDescriptores& vigia,
                       const Reloj& reloj, RegistroSistema& registro)
    : conexion_(conexion),
      cola_(cola),
      vigia_(vigia),
      dpy_(conexion.pantalla()),
      diario_(reloj),
      registro_(registro),
      traduccion_(std::make_unique<TraduccionX11>(conexion)),
      salida_(
          std::make_unique<SalidaTeclasX11>(conexion, *traduccion_, cola, registro,
                                            [this](int tipoX, unsigned detalle, unsigned estadoX) {
                                              anotar(tipoX, detalle, estadoX);
                                            })) {}

EventosX11::~EventosX11() = default;

ProcesoTeclasX11* EventosX11::procesoTeclas() {
  if (proceso_ || procesoIntentado_) return proceso_.get();
  // Set before anything can fail: there is one attempt, so a missing program or a failed launch is
  // logged once and later calls return null.
  procesoIntentado_ = true;
  std::string programa = opcionesCaptura_.programa;
  if (programa.empty()) {
    if (auto ruta = rutaProgramaTeclas()) {
      programa = *ruta;
    } else {
      registro_.escribir(
          "Tramola: no se encuentra tramola-teclas junto a tramola; las teclas de Tramola y Bloq "
          "Mayús sin demora no van a funcionar (reinstalá el paquete)");
      return nullptr;
    }
  }
  std::string error;
  proceso_ =
      ProcesoTeclasX11::lanzar(programa, conexion_.nombre(), cola_, vigia_, registro_, error);
  if (!proceso_) {
    registro_.escribir(
        "Tramola: las teclas de Tramola y Bloq Mayús sin demora no van a funcionar: " + error);
  }
  return proceso_.get();
}

void EventosX11::anotar(int tipoX, unsigned detalle, unsigned estadoX) {
  diario_.anotar(tipoX, detalle);
  // Looks at proceso_ and does not call procesoTeclas(), so sending a key never starts the helper
  // process.
  if (tipoX == KeyPress && proceso_) proceso_->anotarPropia(detalle, estadoX);
}

ManijaTap EventosX11::crearTap(UbicacionTap, OpcionTap opcion, std::uint64_t,
                               CallbackTap callback) {
  // A failure in this branch returns null, while the listening branch below always returns a tap,
  // at worst a deaf one.
  if (opcion == OpcionTap::puedeTragar) {
    // Without the grabs' process the tap cannot be: why was said once already.
    auto* proceso = procesoTeclas();
    if (!proceso) return nullptr;
    return std::make_unique<CapturaTeclasX11>(*proceso, std::move(callback), opcionesCaptura_);
  }
  std::string error;
  auto tap = EscuchaX11::crear(conexion_, *traduccion_, diario_, opcionesCaptura_.nodoPropio,
                               std::move(callback), error);
  if (tap) return tap;
  // Only the lone Super needs it: the keys Tramola takes work without it, and trying again would
  // not give the server what it lacks.
  registro_.escribir("Tramola: la tecla Super sola no va a funcionar: " + error);
  return std::make_unique<TapSordo>();
}

void EventosX11::publicar(const Evento& e, UbicacionTap) {
  namespace te = tipo_evento;
  switch (e.tipo) {
    case te::kTeclaAbajo:
    case te::kTeclaArriba:
      // A media key acts on the desktop whatever modifiers are held: it goes as it is.
      if (esTeclaMultimedia(e.tecla)) return teclaMultimedia(e);
      salida_->publicar(e, e.tipo == te::kTeclaAbajo);
      return;
    case te::kIzquierdoAbajo:
      return boton(botonX(0), true);
    case te::kIzquierdoArriba:
      return boton(botonX(0), false);
    case te::kOtroAbajo:
      return boton(botonX(e.boton), true);
    case te::kOtroArriba:
      return boton(botonX(e.boton), false);
    default:
      return;
  }
}

// At the pointer: X puts a synthetic button where the pointer is.
void EventosX11::boton(unsigned b, bool abajo) {
  if (b == 0) return;
  // The note goes in before the request goes out, so it is there when the server's event for it
  // comes back. The flush is needed because no reply is awaited that would push the request out.
  anotar(abajo ? ButtonPress : ButtonRelease, b, 0);
  XTestFakeButtonEvent(dpy_, b, abajo, CurrentTime);
  XFlush(dpy_);
}

void EventosX11::teclaMultimedia(const Evento& e) {
  const unsigned long keysym = keysymDeTecla(e.tecla);
  if (keysym == 0) return;
  const unsigned codigo = traduccion_->codigoX(e.tecla);
  if (codigo == 0) {
    // insert reports true only for a keysym not seen before, so the press and release of a missing
    // key, or its repeats, give one log line.
    if (sinTecla_.insert(keysym).second) {
      const char* nombre = XKeysymToString(keysym);
      registro_.escribir(std::string("Tramola: el mapa de teclado de X no tiene la tecla ") +
                         (nombre ? nombre : "?") + "; no se puede enviar");
    }
    return;
  }
  const bool abajo = e.tipo == tipo_evento::kTeclaAbajo;
  // The state noted is 0 because the key is sent without regard to the modifiers in the event.
  anotar(abajo ? KeyPress : KeyRelease, codigo, 0);
  XTestFakeKeyEvent(dpy_, codigo, abajo, CurrentTime);
  XFlush(dpy_);
}

std::optional<Punto> EventosX11::posicionPuntero() {
  Window raiz, hijo;
  int rx, ry, wx, wy;
  unsigned mascara;
  // rx and ry count from the root window's corner. The window-relative pair, the child and the
  // mask are there because the call demands them.
  if (!XQueryPointer(dpy_, DefaultRootWindow(dpy_), &raiz, &hijo, &rx, &ry, &wx, &wy, &mascara)) {
    return std::nullopt;  // the pointer is on another screen
  }
  return Punto{static_cast<double>(rx), static_cast<double>(ry)};
}

}  // namespace tramola::linux_
