#include "backends/linux/x11/propios_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>

#include "backends/linux/x11/conexion_x11.h"

namespace tramola::linux_ {

bool OrigenesPropiosX11::esPropio(int id) {
  if (nodo_.empty() || id < 0 || id >= static_cast<int>(conocidos_.size())) return false;
  auto& c = conocidos_[static_cast<std::size_t>(id)];
  if (c == kSinSaber) c = preguntar(id) ? 1 : 0;
  return c == 1;
}

bool OrigenesPropiosX11::preguntar(int id) const {
  const Atom propiedad = XInternAtom(dpy_, "Device Node", True);
  if (propiedad == None) return false;  // no driver has written one yet
  // A device that vanished in between answers with an error: caught here, and not ours.
  TrampaErroresX trampa(dpy_);
  Atom tipo = None;
  int formato = 0;
  unsigned long n = 0, resto = 0;
  unsigned char* datos = nullptr;
  const Status s = XIGetProperty(dpy_, id, propiedad, 0, 1024, False, XA_STRING, &tipo, &formato,
                                 &n, &resto, &datos);
  bool propio = !trampa.terminar() && s == Success && tipo == XA_STRING && formato == 8 && datos &&
                nodo_.size() == n && std::memcmp(datos, nodo_.data(), n) == 0;
  if (datos) XFree(datos);
  return propio;
}

}  // namespace tramola::linux_
