#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cola_principal.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"

// Xlib's types, without Xlib's macros (None, Bool, Status …) in every file that includes this.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace tramola::linux_ {

// An X protocol error as the server reported it, or the loss of the connection (`codigo` 0).
struct ErrorX {
  int codigo = 0;  // BadWindow, BadAccess …; 0: the connection was lost
  int pedidoMayor = 0;
  int pedidoMenor = 0;
  unsigned long recurso = 0;  // the resource the request named
  unsigned long serial = 0;
  std::string texto;  // the error and the request by name, for a log line
};

// A protocol extension as the server numbers it on one connection.
struct ExtensionX {
  int opcode = 0;        // the major opcode of its requests, and of its generic events
  int primerEvento = 0;  // its events are numbered from here
  int primerError = 0;
};

// The process' connection to the X server and the dispatcher of its events. Every Linux facility
// that talks to X uses this one connection and registers for the events it wants; the main loop
// reads them and hands each to the handlers registered for it. Xlib's process-wide error
// handlers are replaced by Tramola's: an error of a request made under a TrampaErroresX goes to
// that trap, any other is logged, and a lost server is reported to the subscribers of
// alPerderse; none of them ends the process.
//
// One thread uses a connection: the one that serves it (the main thread, for the main
// connection). Another thread that needs X opens a connection of its own.
class ConexionX11 {
 public:
  using Manejador = std::function<void(const XEvent&)>;

  // On `pantalla` (none: $DISPLAY). None when the display cannot be opened, with the reason in
  // `error`.
  static std::unique_ptr<ConexionX11> abrir(const std::optional<std::string>& pantalla,
                                            RegistroSistema& registro, std::string& error);
  ~ConexionX11();
  ConexionX11(const ConexionX11&) = delete;
  ConexionX11& operator=(const ConexionX11&) = delete;

  Display* pantalla() const;
  const std::string& nombre() const;  // the display's name, for log lines
  // The extension `nombre` ("XInputExtension", "XFIXES" …) as this server numbers it; none when
  // the server does not have it.
  std::optional<ExtensionX> extension(const char* nombre) const;

  // Hands every event of type `tipo` to `manejador` until the handle is dropped. Core events by
  // their type (PropertyNotify …), an extension's by its first event plus the event's offset
  // (XFixesSelectNotify, RRScreenChangeNotify …; all XKB events share its first event). Keymap
  // changes (MappingNotify, XKB map changes) reach the handlers after Xlib's keymap is current.
  // Selecting the events on the server is the subscriber's part.
  Suscripcion alEvento(int tipo, Manejador manejador);
  // Generic events (XInput 2 …) by the extension's major opcode and the event type; the event's
  // cookie already holds its data when the handler runs.
  Suscripcion alEventoGenerico(int opcodeExtension, int tipo, Manejador manejador);
  // Selects the XInput 2 events `tipos` (XI_RawKeyRelease …) of `dispositivo` (XIAllDevices,
  // XIAllMasterDevices, a device id) on the root window until the handle is dropped. The server
  // keeps one selection per client and window, so every subscriber's go through here and add up.
  // Nothing when the server has no XInput 2.2.
  Suscripcion seleccionarXI(int dispositivo, const std::vector<int>& tipos);
  // Called once, on the queue that serves the connection, when the server is lost. From then on
  // every request does nothing, and every trap ends with the error of codigo 0.
  Suscripcion alPerderse(std::function<void()> alPerder);
  bool perdida() const;
  // The loss goes unsaid from now on: where another connection of the same program says it.
  void callarPerdida();

  // Serves the events on `cola` from now on: `vigilar` watches the connection's descriptor (the
  // run loop's descriptor watch), and events that Xlib read while waiting for a reply are served
  // by a task posted to `cola`. Until the handle is dropped.
  using Vigilar = std::function<Suscripcion(int fd, std::function<void()> alPoderLeer)>;
  Suscripcion servirEn(ColaPrincipal& cola, const Vigilar& vigilar);
  // Whether a queue serves the connection (servirEn): what its events keep current can be read
  // from memory then.
  bool servida() const;
  // Reads every event that arrived and hands it to its handlers. Called by the serving queue; a
  // thread that serves its connection by hand calls it when the descriptor is readable.
  void atender();

  struct Estado;

 private:
  explicit ConexionX11(std::shared_ptr<Estado> estado) : estado_(std::move(estado)) {}
  std::shared_ptr<Estado> estado_;
};

// Catches the X errors of the requests made on one display while it is set, so that the code
// that made them can report them as its own; errors of other displays and other threads never
// reach it. Traps nest: an error goes to the innermost trap that was set before its request.
// Set and ended on the thread that uses the display.
class TrampaErroresX {
 public:
  explicit TrampaErroresX(Display* pantalla);
  // Ends the trap as terminar() does, if it was not ended.
  ~TrampaErroresX();
  TrampaErroresX(const TrampaErroresX&) = delete;
  TrampaErroresX& operator=(const TrampaErroresX&) = delete;

  // Waits until the server has handled every request made since the trap was set, and ends it:
  // the first error among them, if any.
  std::optional<ErrorX> terminar();

  struct Registro;

 private:
  std::unique_ptr<Registro> registro_;  // where the error handler writes; none once ended
  std::optional<ErrorX> error_;
};

}  // namespace tramola::linux_
