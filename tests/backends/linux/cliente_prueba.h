#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tramola::linux_::prueba {

// The focused application of a test: a client of its own with a window that takes the whole
// screen, holds the keyboard focus and writes down every key event it receives. It also types
// as the user would, through XTest on its own connection.
class ClientePrueba {
 public:
  struct Tecla {
    int tipo;              // KeyPress or KeyRelease
    unsigned long keysym;  // as the client's keymap reads it with the event's state
    unsigned estado;
    bool operator==(const Tecla&) const = default;
  };

  explicit ClientePrueba(const std::string& pantalla, const char* clase = "prueba")
      : dpy(XOpenDisplay(pantalla.c_str())) {
    if (!dpy) return;
    ventana = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 640, 480, 0, 0, 0);
    XClassHint hint{const_cast<char*>(clase), const_cast<char*>(clase)};
    XSetClassHint(dpy, ventana, &hint);
    XWMHints entrada{};
    entrada.flags = InputHint;
    entrada.input = True;
    XSetWMHints(dpy, ventana, &entrada);
    XSelectInput(dpy, ventana, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    // As toolkits do, the keymap is read again whenever it changes (Tramola maps a spare key for
    // a moment to type a character the keymap lacks).
    int opcode = 0, error = 0, mayor = XkbMajorVersion, menor = XkbMinorVersion;
    if (XkbQueryExtension(dpy, &opcode, &xkb, &error, &mayor, &menor)) {
      XkbSelectEvents(dpy, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
    } else {
      xkb = -1;
    }
    XMapWindow(dpy, ventana);
    XEvent e;
    do XNextEvent(dpy, &e);
    while (e.type != MapNotify);
    enfocar();
  }
  ~ClientePrueba() {
    if (dpy) XCloseDisplay(dpy);
  }
  ClientePrueba(const ClientePrueba&) = delete;
  ClientePrueba& operator=(const ClientePrueba&) = delete;

  void enfocar() {
    XSetInputFocus(dpy, ventana, RevertToParent, CurrentTime);
    XSync(dpy, False);
  }

  // Presses (or lets up) the key of `keysym` as the user's keyboard would.
  void tecla(unsigned long keysym, bool abajo) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keysym), abajo, CurrentTime);
    XFlush(dpy);
  }
  // Presses the modifiers, taps the key and lets the modifiers up, in reverse order.
  void combinacion(std::vector<unsigned long> modificadores, unsigned long keysym) {
    for (auto m : modificadores) tecla(m, true);
    tecla(keysym, true);
    tecla(keysym, false);
    for (auto m = modificadores.rbegin(); m != modificadores.rend(); ++m) tecla(*m, false);
    XSync(dpy, False);
  }

  // Reads what has arrived, without waiting.
  void leer() {
    while (XPending(dpy) > 0) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == MappingNotify) XRefreshKeyboardMapping(&e.xmapping);
      if (e.type == xkb && reinterpret_cast<XkbEvent&>(e).any.xkb_type == XkbMapNotify) {
        XkbRefreshKeyboardMapping(&reinterpret_cast<XkbEvent&>(e).map);
      }
      if (e.type != KeyPress && e.type != KeyRelease) continue;
      KeySym ks = NoSymbol;
      char texto[8];
      // Without Caps Lock, so that a letter reads the same with the lock on.
      XKeyEvent sinBloqueo = e.xkey;
      sinBloqueo.state &= ~static_cast<unsigned>(LockMask);
      XLookupString(&sinBloqueo, texto, sizeof texto, &ks, nullptr);
      teclas.push_back({e.type, ks, e.xkey.state});
    }
  }
  // Reads until `condicion` holds on what arrived, or `segundos` passed, with `mientras` run
  // between reads (a test's main loop); whether it held.
  bool esperar(const std::function<bool()>& condicion, double segundos,
               const std::function<void()>& mientras = {}) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    do {
      if (mientras) mientras();
      leer();
      if (condicion()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < limite);
    return false;
  }
  // The presses of `keysym` that arrived.
  int presiones(unsigned long keysym) const {
    int n = 0;
    for (const auto& t : teclas) n += t.tipo == KeyPress && t.keysym == keysym;
    return n;
  }
  bool vio(unsigned long keysym) const { return presiones(keysym) > 0; }

  Display* dpy;
  Window ventana = 0;
  int xkb = -1;  // XKB's first event
  std::vector<Tecla> teclas;
};

}  // namespace tramola::linux_::prueba
