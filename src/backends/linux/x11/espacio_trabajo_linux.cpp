/*
 * Answers which application is in front and which are running by reading window properties from X,
 * and leaves paths, icons and launching to gio_. The front window is cached in ventanaFrente_ and
 * frente_: a change of _NET_ACTIVE_WINDOW on the root window refreshes them through frenteCambio
 * and then tells the listeners. appDelFrente relies on the cached window while a queue serves the
 * connection and asks the server otherwise, while bundleDelFrente reads the cache alone.
 */
#include "backends/linux/x11/espacio_trabajo_linux.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>

#include "backends/linux/x11/propiedades_x11.h"

namespace tramola::linux_ {

EspacioTrabajoLinux::EspacioTrabajoLinux(ConexionX11& conexion, RegistroSistema& registro)
    : conexion_(conexion), registro_(registro), gio_(registro) {
  Display* dpy = conexion_.pantalla();
  const Window raiz = DefaultRootWindow(dpy);
  // Added to what the connection already selects on the root window, which others may share.
  XWindowAttributes atributos;
  long mascara = PropertyChangeMask;
  // XSelectInput replaces this client's whole mask for the window, so bits left out here would
  // silence events that others selected.
  if (XGetWindowAttributes(dpy, raiz, &atributos)) mascara |= atributos.your_event_mask;
  XSelectInput(dpy, raiz, mascara);
  const Atom activa = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  propiedades_ = conexion_.alEvento(PropertyNotify, [this, raiz, activa](const XEvent& e) {
    if (e.xproperty.window != raiz || e.xproperty.atom != activa) return;
    frenteCambio();
    // A copy, since a listener may add or drop listeners while it runs. One dropped during the
    // round is still in the copy but empty, and the check skips it.
    auto oyentes = alCambiarFrente_;
    for (const auto& f : oyentes) {
      if (*f) (*f)();
    }
  });
  // Read after the selection above, so a change that follows this first reading still arrives as
  // an event.
  frenteCambio();
}

EspacioTrabajoLinux::~EspacioTrabajoLinux() = default;

Suscripcion EspacioTrabajoLinux::alCambiarFrente(std::function<void()> f) const {
  auto oyente = std::make_shared<std::function<void()>>(std::move(f));
  alCambiarFrente_.push_back(oyente);
  // The handle's function uses this object, so the handle must not outlive it.
  return Suscripcion([this, oyente] {
    *oyente = nullptr;  // not even for a change being told now
    std::erase(alCambiarFrente_, oyente);
  });
}

void EspacioTrabajoLinux::frenteCambio() const {
  auto v = ventanaActiva(conexion_.pantalla());
  ventanaFrente_ = v.value_or(0);
  if (v) {
    frente_ = appDeFrente(*v);
  } else {
    frente_.reset();
  }
}

std::optional<AppEnEjecucion> EspacioTrabajoLinux::appDelFrente() const {
  // Where the loop serves the connection, the active window is the one its last change said:
  // asked on the key path, it costs no request then.
  auto v = conexion_.servida()
               ? (ventanaFrente_ != 0 ? std::optional<unsigned long>(ventanaFrente_) : std::nullopt)
               : ventanaActiva(conexion_.pantalla());
  if (!v) {
    ventanaFrente_ = 0;
    frente_.reset();
    if (!dichoSinActiva_) {
      registro_.escribir(
          "Tramola: el gestor de ventanas no marca ninguna ventana activa (_NET_ACTIVE_WINDOW): "
          "las combinaciones de ventanas no tienen qué acomodar");
      dichoSinActiva_ = true;
    }
    return std::nullopt;
  }
  dichoSinActiva_ = false;
  // An anonymous window is looked at again: its client may name itself after it maps.
  if (*v != ventanaFrente_ || !frente_ || frenteAnonimo_) {
    ventanaFrente_ = *v;
    frente_ = appDeFrente(*v);
  }
  // Said once while the same window stays in front. Only the last such window is remembered, so
  // going from one anonymous window to another and back logs three lines.
  if (frenteAnonimo_ && ventanaFrente_ != dichaAnonima_) {
    registro_.escribir("Tramola: la ventana activa «" + frente_->nombre +
                       "» no dice de qué proceso es (_NET_WM_PID): se acomoda con el gestor de "
                       "ventanas, sin el árbol de accesibilidad de su aplicación");
    dichaAnonima_ = ventanaFrente_;
  }
  return frente_;
}

AppEnEjecucion EspacioTrabajoLinux::appDeFrente(unsigned long ventana) const {
  frenteAnonimo_ = false;
  if (auto a = appDeVentana(ventana)) return *a;
  // A client that never says who it is (xev, a bare Xlib program) still has the keyboard: its
  // window stands for itself, process 0, which the window actions arrange through the window
  // manager alone.
  frenteAnonimo_ = true;
  AppEnEjecucion app;
  app.nombre = tituloDeVentana(conexion_.pantalla(), ventana).value_or("");
  return app;
}

// The view points into frente_, so it holds only until a front change or a call to appDelFrente
// replaces that value.
std::string_view EspacioTrabajoLinux::bundleDelFrente() const {
  return frente_ && frente_->bundleId ? std::string_view(*frente_->bundleId) : std::string_view();
}

std::optional<AppEnEjecucion> EspacioTrabajoLinux::appDeVentana(unsigned long ventana) const {
  Display* dpy = conexion_.pantalla();
  auto pid = pidDeVentana(dpy, ventana);
  auto clase = claseDeVentana(dpy, ventana);
  // Either one is enough: a window with a class but no process goes on with process 0.
  if (!pid && !clase) return std::nullopt;
  AppEnEjecucion a;
  a.pid = pid.value_or(0);
  a.bundleId = idDe(ventana, a.pid);
  if (a.bundleId) a.nombre = gio_.nombreDe(*a.bundleId).value_or("");
  // With no name from GIO, the window's class serves, or its instance when the class is empty.
  if (a.nombre.empty() && clase) a.nombre = clase->clase.empty() ? clase->instancia : clase->clase;
  return a;
}

std::optional<std::string> EspacioTrabajoLinux::idDe(unsigned long ventana, pid_t pid) const {
  Display* dpy = conexion_.pantalla();
  SenasApp senas;
  senas.pid = pid;
  senas.id = leerBytes(dpy, ventana, "_GTK_APPLICATION_ID", "UTF8_STRING").value_or("");
  if (auto clase = claseDeVentana(dpy, ventana)) {
    senas.clase = clase->clase;
    senas.instancia = clase->instancia;
  }
  return gio_.idDe(senas);
}

std::vector<AppEnEjecucion> EspacioTrabajoLinux::appsEnEjecucion() const {
  Display* dpy = conexion_.pantalla();
  std::vector<AppEnEjecucion> r;
  auto ventanas = leerVentanas(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST");
  if (!ventanas) return r;
  for (unsigned long v : *ventanas) {
    auto a = appDeVentana(v);
    if (!a) continue;
    const bool repetida = std::any_of(r.begin(), r.end(), [&](const AppEnEjecucion& o) {
      // Two windows of process 812 give one entry. Process 0 identifies nobody, so such windows
      // count as one application only when both id and name match.
      return a->pid != 0 ? o.pid == a->pid : o.bundleId == a->bundleId && o.nombre == a->nombre;
    });
    if (!repetida) r.push_back(std::move(*a));
  }
  return r;
}

std::optional<std::string> EspacioTrabajoLinux::rutaDeApp(const std::string& bundleId) const {
  return gio_.rutaDeApp(bundleId);
}

bool EspacioTrabajoLinux::abrirApp(const std::string& bundleId, bool activar) {
  if (!gio_.rutaDeApp(bundleId)) return false;
  Display* dpy = conexion_.pantalla();
  if (activar) {
    // Already running: its window comes to the front, as the window manager allows.
    if (auto ventanas = leerVentanas(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST")) {
      // The list runs from the oldest mapped window to the newest, so going backwards picks the
      // application's newest one.
      for (auto it = ventanas->rbegin(); it != ventanas->rend(); ++it) {
        auto a = appDeVentana(*it);
        if (!a || a->bundleId != bundleId) continue;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = *it;
        e.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;  // on the user's behalf
        e.xclient.data.l[1] = CurrentTime;
        // Sent to the root window with these masks because that is where the window manager
        // listens. Returning true means the request went out; the window manager may still refuse
        // it.
        XSendEvent(dpy, DefaultRootWindow(dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy);
        return true;
      }
    }
  }
  // Reached when no window matched, and also when activar is false, even if the application is
  // already running.
  return gio_.lanzar(bundleId);
}

bool EspacioTrabajoLinux::abrirUrl(const std::string& url) {
  return gio_.abrirUrl(url);
}

std::optional<std::string> EspacioTrabajoLinux::iconoDeArchivo(const std::string& ruta) const {
  return gio_.iconoDeArchivo(ruta);
}

}  // namespace tramola::linux_
