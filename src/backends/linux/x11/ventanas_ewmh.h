#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/x11/conexion_x11.h"
#include "platform/geometria.h"

namespace tramola::linux_ {

// An X window id (Xlib's Window, without Xlib's header).
using VentanaX = unsigned long;

// What the window manager says of a client window through _NET_WM_STATE and WM_STATE.
struct EstadoVentanaX {
  bool oculta = false;  // minimised (iconic) or otherwise hidden
  bool maximizadaVertical = false;
  bool maximizadaHorizontal = false;
  bool pantallaCompleta = false;
  bool arriba = false;  // kept above the normal windows
  bool modal = false;
};

// The client's kind, from _NET_WM_WINDOW_TYPE (the first one this code knows).
enum class TipoVentanaX { normal, dialogo, dock, escritorio, otro };

// The desktop's client windows as an EWMH window manager publishes and manages them, over the
// process' X connection. Geometry is in root-window coordinates (origin at the root's top left)
// and is the frame's: the client plus the decorations of _NET_FRAME_EXTENTS. Every reading of a
// window that is gone (or never was) gives none; every request to one is refused with `false`,
// never an X error left to the log. Main thread only.
class VentanasEwmh {
 public:
  explicit VentanasEwmh(ConexionX11& conexion);
  VentanasEwmh(const VentanasEwmh&) = delete;
  VentanasEwmh& operator=(const VentanasEwmh&) = delete;

  ConexionX11& conexion() const { return conexion_; }
  VentanaX raiz() const { return raiz_; }
  Tamano tamanoRaiz() const;

  // _NET_ACTIVE_WINDOW; 0 without one.
  VentanaX activa() const;
  // _NET_CLIENT_LIST_STACKING, front to back; empty without a window manager that keeps it.
  std::vector<VentanaX> pila() const;
  // _NET_WM_PID; 0 when the client does not say.
  std::int32_t pid(VentanaX v) const;
  // _NET_WM_NAME (UTF-8), else WM_NAME.
  std::optional<std::string> titulo(VentanaX v) const;
  std::optional<Rect> marco(VentanaX v) const;
  std::optional<EstadoVentanaX> estado(VentanaX v) const;
  TipoVentanaX tipo(VentanaX v) const;
  // _NET_WM_WINDOW_OPACITY as 0–1; 1 when not set.
  double opacidad(VentanaX v) const;
  // Whether it shows on the current desktop (_NET_WM_DESKTOP equal, or on all of them).
  bool enEscritorioActual(VentanaX v) const;
  // A list of 32-bit values of `propiedad` (CARDINAL); none when absent or of another format.
  std::optional<std::vector<long>> cardinales(VentanaX v, const char* propiedad) const;

  // Asks the window manager to move the frame's top-left corner to `posicion` and/or to give
  // the frame `tamano` (the top-left corner stays), through _NET_MOVERESIZE_WINDOW. A maximised
  // or full-screen window leaves that state first, as a window moved by hand does.
  bool moverRedimensionar(VentanaX v, std::optional<Punto> posicion, std::optional<Tamano> tamano);
  // WM_CHANGE_STATE to IconicState.
  bool iconificar(VentanaX v);
  // _NET_ACTIVE_WINDOW as a pager asks it: brings the window up (de-iconified) and focuses it.
  bool activar(VentanaX v);
  bool fijarPantallaCompleta(VentanaX v, bool si);

  // Whether `v` is still a window of the server.
  bool existe(VentanaX v) const;

 private:
  struct Atomos;
  bool mensajeRaiz(VentanaX v, unsigned long tipo, long l0, long l1, long l2, long l3, long l4);
  bool cambiarEstado(VentanaX v, long accion, unsigned long a, unsigned long b);
  std::optional<std::vector<unsigned long>> lista(VentanaX v, const char* nombre,
                                                  const char* tipo) const;

  ConexionX11& conexion_;
  Display* dpy_;
  VentanaX raiz_;
  std::shared_ptr<const Atomos> a_;
};

}  // namespace tramola::linux_
