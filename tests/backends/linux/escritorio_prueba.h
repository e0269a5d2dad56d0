#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
// After the standard headers: Xlib's macros clash with some of their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/linux/servicios_prueba.h"
#include "backends/linux/x11/conexion_x11.h"
#include "backends/linux/x11/pantallas_x11.h"
#include "backends/linux/x11/ventanas_ewmh.h"
#include "backends/posix/utiles_posix.h"
#include "platform/espacio_trabajo.h"

namespace tramola::linux_::prueba {

inline constexpr const char* kOpenbox = "/usr/bin/openbox";

// Waits up to `segundos` for `listo`, looking every 10 ms; whether it came.
inline bool esperarQue(const std::function<bool()>& listo, double segundos = 10) {
  auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
  while (std::chrono::steady_clock::now() < limite) {
    if (listo()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return listo();
}

// A client window of the test's own, on a connection of its own as any application has: a
// plain top level (or a panel with its reservation) with a title and, unless told, the test's
// pid.
class VentanaPrueba {
 public:
  struct Opciones {
    Rect marco{40, 40, 200, 150};
    std::string titulo = "prueba";
    bool dock = false;
    bool dialogo = false;       // _NET_WM_WINDOW_TYPE_DIALOG
    std::vector<long> reserva;  // _NET_WM_STRUT_PARTIAL, for a panel
    bool conPid = true;         // without it, a client that never says its process (xev)
    std::string clase;          // WM_CLASS; none when empty
  };
  VentanaPrueba(const std::string& pantalla, const Opciones& o) {
    dpy_ = XOpenDisplay(pantalla.c_str());
    if (!dpy_) return;
    Window raiz = DefaultRootWindow(dpy_);
    w_ = XCreateSimpleWindow(dpy_, raiz, static_cast<int>(o.marco.x), static_cast<int>(o.marco.y),
                             static_cast<unsigned>(o.marco.ancho),
                             static_cast<unsigned>(o.marco.alto), 0, 0, 0xffffff);
    XSizeHints h{};
    h.flags = USPosition | USSize;
    h.x = static_cast<int>(o.marco.x);
    h.y = static_cast<int>(o.marco.y);
    XSetWMNormalHints(dpy_, w_, &h);
    XStoreName(dpy_, w_, o.titulo.c_str());
    Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    XChangeProperty(dpy_, w_, XInternAtom(dpy_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(o.titulo.data()),
                    static_cast<int>(o.titulo.size()));
    if (o.conPid) {
      long pid = ::getpid();
      XChangeProperty(dpy_, w_, XInternAtom(dpy_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                      PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    }
    if (!o.clase.empty()) {
      XClassHint clase{const_cast<char*>(o.clase.c_str()), const_cast<char*>(o.clase.c_str())};
      XSetClassHint(dpy_, w_, &clase);
    }
    if (o.dock || o.dialogo) {
      Atom tipo = XInternAtom(
          dpy_, o.dock ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_DIALOG", False);
      XChangeProperty(dpy_, w_, XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<unsigned char*>(&tipo), 1);
    }
    if (!o.reserva.empty()) {
      XChangeProperty(dpy_, w_, XInternAtom(dpy_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(o.reserva.data()),
                      static_cast<int>(o.reserva.size()));
    }
    XMapWindow(dpy_, w_);
    XSync(dpy_, False);
  }
  ~VentanaPrueba() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  VentanaPrueba(const VentanaPrueba&) = delete;
  VentanaPrueba& operator=(const VentanaPrueba&) = delete;

  VentanaX id() const { return w_; }
  // Gone, as when its application quits.
  void cerrar() {
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }

 private:
  Display* dpy_ = nullptr;
  Window w_ = 0;
};

// The front application as the window manager sees it: the owner of the active window.
class FrenteX11 final : public EspacioTrabajo {
 public:
  explicit FrenteX11(const VentanasEwmh& v) : v_(v) {}
  std::optional<AppEnEjecucion> appDelFrente() const override {
    std::int32_t pid = v_.pid(v_.activa());
    if (pid == 0) return std::nullopt;
    return AppEnEjecucion{pid, std::nullopt, "", PoliticaActivacion::regular};
  }
  std::vector<AppEnEjecucion> appsEnEjecucion() const override { return {}; }
  std::optional<std::string> rutaDeApp(const std::string&) const override { return {}; }
  bool abrirApp(const std::string&, bool) override { return false; }
  bool abrirUrl(const std::string&) override { return false; }
  std::optional<std::string> iconoDeArchivo(const std::string&) const override { return {}; }
  std::string_view bundleDelFrente() const override { return {}; }

 private:
  const VentanasEwmh& v_;
};

// An X server of its own (Xvfb) with openbox managing its windows, and Tramola's X connection
// to it. Every client started meanwhile goes to this server ($DISPLAY).
class EscritorioX {
 public:
  // Empty when the desktop is ready; why not otherwise.
  std::string arrancar() {
    servidor.emplace();
    if (servidor->nombre().empty()) return "Xvfb no arrancó";
    std::string error;
    conexion = ConexionX11::abrir(servidor->nombre(), registro, error);
    if (!conexion) return error;
    dpy = conexion->pantalla();
    pantallaX.emplace("DISPLAY", servidor->nombre());
    gestor.emplace(std::vector<std::string>{kOpenbox, "--sm-disable"}, std::vector<std::string>{},
                   false, true);
    ventanas = std::make_unique<VentanasEwmh>(*conexion);
    pantallas = std::make_unique<PantallasX11>(*ventanas);
    if (!esperarQue(
            [&] { return ventanas->cardinales(ventanas->raiz(), "_NET_WORKAREA").has_value(); })) {
      return "openbox no arrancó";
    }
    if (!esperarGestor()) return "openbox no toma ventanas";
    return {};
  }
  // In the reverse order of the start.
  void detener() {
    pantallas.reset();
    ventanas.reset();
    gestor.reset();
    pantallaX.reset();
    conexion.reset();
    servidor.reset();
  }

  // Openbox can sleep through requests that came while it started, until the next event wakes
  // it: a probe window is mapped and, while openbox does not take it, a property of the root
  // window is touched. Then the probe goes.
  bool esperarGestor() {
    VentanaPrueba::Opciones o;
    o.marco = {0, 0, 10, 10};
    o.titulo = "sonda";
    VentanaPrueba sonda(servidor->nombre(), o);
    Atom toque = XInternAtom(dpy, "_TRAMOLA_PRUEBA", False);
    for (long i = 0; i < 40; ++i) {
      if (esperarQue(
              [&] { return ventanas->cardinales(sonda.id(), "_NET_FRAME_EXTENTS").has_value(); },
              0.25)) {
        sonda.cerrar();
        return esperarQue([&] { return ventanas->pila().empty(); });
      }
      XChangeProperty(dpy, ventanas->raiz(), toque, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&i), 1);
      XFlush(dpy);
    }
    return false;
  }

  // A new client window, once openbox manages it and it has the focus; none when openbox did
  // not take it.
  std::unique_ptr<VentanaPrueba> abrirVentana(Rect marco = {40, 40, 200, 150},
                                              std::string titulo = "prueba") {
    VentanaPrueba::Opciones o;
    o.marco = marco;
    o.titulo = std::move(titulo);
    return abrir(o);
  }
  // A panel along an edge that keeps `reserva` (_NET_WM_STRUT_PARTIAL) for itself.
  std::unique_ptr<VentanaPrueba> abrirPanel(Rect marco, std::vector<long> reserva) {
    VentanaPrueba::Opciones o;
    o.marco = marco;
    o.titulo = "panel";
    o.dock = true;
    o.reserva = std::move(reserva);
    return abrir(o);
  }
  std::unique_ptr<VentanaPrueba> abrir(const VentanaPrueba::Opciones& o) {
    auto v = std::make_unique<VentanaPrueba>(servidor->nombre(), o);
    bool lista =
        esperarQue([&] { return ventanas->cardinales(v->id(), "_NET_FRAME_EXTENTS").has_value(); });
    // A window mapped while openbox was still starting is taken without the focus: ask for it.
    if (lista && !o.dock && ventanas->activa() != v->id()) {
      ventanas->activar(v->id());
      lista = esperarQue([&] { return ventanas->activa() == v->id(); });
    }
    if (!lista) return nullptr;
    return v;
  }
  // Waits until the window's frame is `esperado`; the frame it has otherwise.
  std::optional<Rect> esperarMarco(VentanaX v, const Rect& esperado) {
    esperarQue([&] { return ventanas->marco(v) == esperado; }, 5);
    return ventanas->marco(v);
  }

  std::optional<ServidorX> servidor;
  posix::prueba::RegistroMemoria registro;
  std::unique_ptr<ConexionX11> conexion;
  Display* dpy = nullptr;
  std::optional<posix::prueba::VariableEntorno> pantallaX;
  std::optional<Hijo> gestor;
  std::unique_ptr<VentanasEwmh> ventanas;
  std::unique_ptr<PantallasX11> pantallas;
};

// The desktop above for one test (skipped without Xvfb or openbox).
class EscritorioPrueba : public ::testing::Test, public EscritorioX {
 protected:
  void SetUp() override {
    if (!existe(ServidorX::kXvfb)) GTEST_SKIP() << "falta Xvfb (paquete xvfb)";
    if (!existe(kOpenbox)) GTEST_SKIP() << "falta openbox (paquete openbox)";
    auto motivo = arrancar();
    ASSERT_TRUE(motivo.empty()) << motivo;
  }
  void TearDown() override { detener(); }
  bool preparada() const { return !IsSkipped() && !HasFatalFailure(); }
};

}  // namespace tramola::linux_::prueba
