#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/suscripcion.h"
#include "platform/vigia_descriptores.h"

struct wl_display;
struct wl_registry;
struct wl_interface;

namespace tramola::linux_ {

// A Wayland connection of one facility's own (the clipboard's, the front window's), so that what
// one of them binds and listens to never meets the others' objects, nor Qt's. It reads the
// compositor's globals once on opening and is then served on the run loop.
class ConexionWayland {
 public:
  // A global the compositor announced.
  struct Global {
    std::uint32_t nombre;
    std::string interfaz;
    std::uint32_t version;
  };

  // Connects to the compositor WAYLAND_DISPLAY names (wayland-0 without it) and reads its
  // globals, waiting at most `plazoMs`; none, with `motivo` in one line, when it cannot.
  static std::unique_ptr<ConexionWayland> abrir(std::string& motivo, int plazoMs = 2000);
  ~ConexionWayland();
  ConexionWayland(const ConexionWayland&) = delete;
  ConexionWayland& operator=(const ConexionWayland&) = delete;

  wl_display* display() const { return display_; }
  // The global that offers `interfaz`, the first one where there are several.
  std::optional<Global> global(std::string_view interfaz) const;
  // Binds that global at the lower of `version` and the version offered; null when not offered.
  void* enlazar(const wl_interface& interfaz, std::uint32_t version);

  // Sends what is queued and waits until the compositor has answered all of it, serving the
  // events meanwhile, for at most `plazoMs`; whether it answered. Only while setting up, or in
  // tests: it waits on the compositor.
  bool idaYVuelta(int plazoMs = 2000);
  // Sends what is queued without waiting. The requests made on the main thread go out with it.
  void enviar();
  // Serves the compositor's events on `vigia` from now on; `alPerder` runs once when the
  // connection is lost (the compositor ended or refused a request), after which nothing more is
  // served.
  void servir(VigiaDescriptores& vigia, std::function<void()> alPerder);
  bool perdida() const { return perdida_; }

 private:
  explicit ConexionWayland(wl_display* d);
  // Reads and dispatches what the compositor sent, without waiting; false once the connection
  // is lost.
  bool leerSinEsperar();

  wl_display* display_;
  wl_registry* registro_ = nullptr;
  std::vector<Global> globales_;
  Suscripcion vigilancia_;
  std::function<void()> alPerder_;
  bool perdida_ = false;
};

}  // namespace tramola::linux_
