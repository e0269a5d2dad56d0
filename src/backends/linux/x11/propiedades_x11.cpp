/*
 * Fetches X window properties and turns them into C++ values. The readers narrow down to leer,
 * which makes the request and compares the stored type with the wanted one. Its caller then checks
 * the item format and copies the data out before the Leido that owns Xlib's buffer goes out of
 * scope. Nothing is kept between calls.
 */
#include "backends/linux/x11/propiedades_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "backends/linux/x11/conexion_x11.h"

namespace tramola::linux_ {

namespace {

// Bounds of what is read, in 32-bit units: enough for any list of windows or any title a person
// reads; a client that stores more does not make us copy it.
constexpr long kMaxLista = 16384;
// The division turns bytes into those units: 65536 bytes are 16384 units.
constexpr long kMaxBytes = 64 * 1024 / 4;

// Owns the buffer Xlib allocates. Pass it by reference: a copy would free the same buffer twice.
struct Leido {
  Atom tipo = 0;
  int formato = 0;
  unsigned long cantidad = 0;
  unsigned char* datos = nullptr;
  ~Leido() {
    if (datos) XFree(datos);
  }
};

// `tipo` AnyPropertyType takes whatever is stored.
bool leer(Display* dpy, unsigned long ventana, const char* nombre, Atom tipo, long largo,
          Leido& r) {
  if (!dpy || ventana == 0) return false;
  TrampaErroresX trampa(dpy);
  Atom propiedad = XInternAtom(dpy, nombre, False);
  unsigned long resto = 0;
  int estado = XGetWindowProperty(dpy, ventana, propiedad, 0, largo, False, tipo, &r.tipo,
                                  &r.formato, &r.cantidad, &resto, &r.datos);
  // Ending the trap stands first in the chain so that it runs whatever the status. A type of None
  // means the property is absent.
  if (trampa.terminar() || estado != Success || r.tipo == None) return false;
  // A type mismatch is still a Success, with the real type filled in and no items, so it has to be
  // caught here.
  return tipo == AnyPropertyType || r.tipo == tipo;
}

std::string latin1AUtf8(const unsigned char* s, unsigned long n) {
  std::string r;
  r.reserve(n);
  for (unsigned long i = 0; i < n; ++i) {
    unsigned char c = s[i];
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else {
      // Latin-1 bytes are the code points up to U+00FF, so two bytes are enough: 0xE9 becomes 0xC3
      // 0xA9.
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}

}  // namespace

std::optional<std::vector<unsigned long>> leerLista32(Display* dpy, unsigned long ventana,
                                                      const char* nombre, const char* tipo) {
  Leido r;
  if (!leer(dpy, ventana, nombre, XInternAtom(dpy, tipo, False), kMaxLista, r) || r.formato != 32) {
    return std::nullopt;
  }
  // Format 32 comes as C longs, whatever their width.
  const auto* v = reinterpret_cast<const unsigned long*>(r.datos);
  // A property stored with no items gives an empty list, not none, hence the empty() checks in the
  // callers.
  return std::vector<unsigned long>(v, v + r.cantidad);
}

std::optional<std::vector<unsigned long>> leerCardinales(Display* dpy, unsigned long ventana,
                                                         const char* nombre) {
  return leerLista32(dpy, ventana, nombre, "CARDINAL");
}

std::optional<std::vector<unsigned long>> leerVentanas(Display* dpy, unsigned long ventana,
                                                       const char* nombre) {
  return leerLista32(dpy, ventana, nombre, "WINDOW");
}

std::optional<std::string> leerBytes(Display* dpy, unsigned long ventana, const char* nombre,
                                     const char* tipo) {
  Leido r;
  if (!leer(dpy, ventana, nombre, XInternAtom(dpy, tipo, False), kMaxBytes, r) || r.formato != 8) {
    return std::nullopt;
  }
  // Built with the count, so NULs inside the value survive; claseDeVentana splits on them.
  return std::string(reinterpret_cast<const char*>(r.datos), r.cantidad);
}

std::optional<unsigned long> ventanaActiva(Display* dpy) {
  if (!dpy) return std::nullopt;
  auto v = leerVentanas(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW");
  if (!v || v->empty() || (*v)[0] == 0) return std::nullopt;
  return (*v)[0];
}

std::optional<pid_t> pidDeVentana(Display* dpy, unsigned long ventana) {
  auto v = leerCardinales(dpy, ventana, "_NET_WM_PID");
  // Anything above 0x7FFFFFFF would turn negative in a 32-bit pid_t.
  if (!v || v->empty() || (*v)[0] == 0 || (*v)[0] > 0x7FFFFFFF) return std::nullopt;
  return static_cast<pid_t>((*v)[0]);
}

std::optional<ClaseVentana> claseDeVentana(Display* dpy, unsigned long ventana) {
  auto b = leerBytes(dpy, ventana, "WM_CLASS", "STRING");
  if (!b) return std::nullopt;
  // Two strings, each ended by a NUL; some clients leave out the last NUL.
  auto fin = b->find('\0');
  if (fin == std::string::npos) return ClaseVentana{*b, {}};
  std::string clase = b->substr(fin + 1);
  // With "a\0B\0", fin is 1 and the rest is "B\0", cut here to "B".
  if (auto f2 = clase.find('\0'); f2 != std::string::npos) clase.resize(f2);
  return ClaseVentana{b->substr(0, fin), clase};
}

std::optional<std::string> tituloDeVentana(Display* dpy, unsigned long ventana) {
  // A _NET_WM_NAME that is present but empty is returned as it is; WM_NAME is not tried then.
  if (auto t = leerBytes(dpy, ventana, "_NET_WM_NAME", "UTF8_STRING")) return t;
  Leido r;
  if (!leer(dpy, ventana, "WM_NAME", AnyPropertyType, kMaxBytes, r) || r.formato != 8) {
    return std::nullopt;
  }
  if (r.tipo == XA_STRING) return latin1AUtf8(r.datos, r.cantidad);
  if (r.tipo == XInternAtom(dpy, "UTF8_STRING", False)) {
    return std::string(reinterpret_cast<const char*>(r.datos), r.cantidad);
  }
  // COMPOUND_TEXT and other encodings: Xlib converts them.
  XTextProperty texto{r.datos, r.tipo, r.formato, r.cantidad};
  char** lista = nullptr;
  int n = 0;
  // Only negative results are failures: a positive one counts characters that could not be
  // converted, and the list is still usable.
  if (Xutf8TextPropertyToTextList(dpy, &texto, &lista, &n) < Success || n < 1 || !lista) {
    if (lista) XFreeStringList(lista);
    return std::nullopt;
  }
  std::string resultado = lista[0];
  XFreeStringList(lista);
  return resultado;
}

}  // namespace tramola::linux_
