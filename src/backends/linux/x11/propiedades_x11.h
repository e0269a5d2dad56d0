#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Xlib's types, without Xlib's macros in every file that includes this.
typedef struct _XDisplay Display;

namespace tramola::linux_ {

// Readers of X window properties. Each asks the server once and reads what is there now: a
// window that is gone, a property that is absent or of another type or format gives none, never
// an X error in the log (the request is made under a TrampaErroresX). Values longer than a sane
// bound are cut there. Windows and atoms are passed as their XIDs.
//
// Used on the thread that uses `dpy`, like every request.

// The property `nombre` of `ventana` as a list of 32-bit items of type `tipo` ("CARDINAL",
// "WINDOW", "ATOM" …).
std::optional<std::vector<unsigned long>> leerLista32(Display* dpy, unsigned long ventana,
                                                      const char* nombre, const char* tipo);
std::optional<std::vector<unsigned long>> leerCardinales(Display* dpy, unsigned long ventana,
                                                         const char* nombre);
std::optional<std::vector<unsigned long>> leerVentanas(Display* dpy, unsigned long ventana,
                                                       const char* nombre);

// The property `nombre` as the bytes of an 8-bit property of type `tipo` ("UTF8_STRING",
// "STRING" …), as stored.
std::optional<std::string> leerBytes(Display* dpy, unsigned long ventana, const char* nombre,
                                     const char* tipo);

// The window the window manager says is active (_NET_ACTIVE_WINDOW of the root window); none
// when it does not say, or says no window.
std::optional<unsigned long> ventanaActiva(Display* dpy);

// The process that owns `ventana` as the client declared it (_NET_WM_PID); none when it did not.
std::optional<pid_t> pidDeVentana(Display* dpy, unsigned long ventana);

// WM_CLASS: the instance name and the class name of `ventana`.
struct ClaseVentana {
  std::string instancia;
  std::string clase;
  bool operator==(const ClaseVentana&) const = default;
};
std::optional<ClaseVentana> claseDeVentana(Display* dpy, unsigned long ventana);

// The title of `ventana` in UTF-8: _NET_WM_NAME, or else WM_NAME converted from its encoding.
std::optional<std::string> tituloDeVentana(Display* dpy, unsigned long ventana);

}  // namespace tramola::linux_
