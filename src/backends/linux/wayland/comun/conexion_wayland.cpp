/*
 * Opens a private link to the Wayland compositor, records the globals it announces and dispatches
 * its events. The registry listener writes straight into globales_, which global and enlazar then
 * search. leerSinEsperar is the step shared by both ways of running: idaYVuelta repeats it against
 * a deadline during setup, and servir runs it whenever the descriptor is reported. Once servir's
 * callback sets perdida_, enviar and idaYVuelta do nothing.
 */
#include "backends/linux/wayland/comun/conexion_wayland.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tramola::linux_ {

namespace {

void alAnunciar(void* datos, wl_registry* /*registro*/, std::uint32_t nombre, const char* interfaz,
                std::uint32_t version) {
  // interfaz is copied into the Global's string, so the entry does not depend on libwayland's
  // event buffer.
  static_cast<std::vector<ConexionWayland::Global>*>(datos)->push_back({nombre, interfaz, version});
}

void alRetirar(void* datos, wl_registry* /*registro*/, std::uint32_t nombre) {
  auto* globales = static_cast<std::vector<ConexionWayland::Global>*>(datos);
  // A withdrawal carries only the numeric name, so that is what the entries are matched by.
  std::erase_if(*globales, [&](const auto& g) { return g.nombre == nombre; });
}

const wl_registry_listener kOyenteRegistro{alAnunciar, alRetirar};

void alResponder(void* datos, wl_callback* llamada, std::uint32_t /*dato*/) {
  *static_cast<bool*>(datos) = true;
  // The callback fires once and is freed here; idaYVuelta frees it only when this never ran.
  wl_callback_destroy(llamada);
}

const wl_callback_listener kOyenteRespuesta{alResponder};

}  // namespace

std::unique_ptr<ConexionWayland> ConexionWayland::abrir(std::string& motivo, int plazoMs) {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) {
    motivo = std::string("no hay conexión con el compositor Wayland (") + std::strerror(errno) +
             "); ¿está puesta WAYLAND_DISPLAY?";
    return nullptr;
  }
  std::unique_ptr<ConexionWayland> c(new ConexionWayland(d));
  c->registro_ = wl_display_get_registry(d);
  // The listener keeps the address of globales_, so the vector has to stay inside this heap
  // object. The announcements arrive during the round trip below.
  wl_registry_add_listener(c->registro_, &kOyenteRegistro, &c->globales_);
  if (!c->idaYVuelta(plazoMs)) {
    motivo = "el compositor Wayland no contestó a tiempo";
    return nullptr;
  }
  return c;
}

ConexionWayland::ConexionWayland(wl_display* d) : display_(d) {}

ConexionWayland::~ConexionWayland() {
  // Watching stops before the disconnect closes the descriptor, and the registry goes while its
  // display still exists.
  vigilancia_.quitar();
  if (registro_) wl_registry_destroy(registro_);
  wl_display_disconnect(display_);
}

std::optional<ConexionWayland::Global> ConexionWayland::global(std::string_view interfaz) const {
  for (const auto& g : globales_) {
    if (g.interfaz == interfaz) return g;
  }
  return std::nullopt;
}

void* ConexionWayland::enlazar(const wl_interface& interfaz, std::uint32_t version) {
  auto g = global(interfaz.name);
  if (!g) return nullptr;
  // Asking for more than was offered is a protocol error: version 3 wanted and 1 offered binds 1.
  return wl_registry_bind(registro_, g->nombre, &interfaz, std::min(version, g->version));
}

void ConexionWayland::enviar() {
  if (!perdida_) wl_display_flush(display_);
}

bool ConexionWayland::leerSinEsperar() {
  // prepare_read refuses while events are still queued, so they are dispatched until it agrees.
  // From then on the read must be either done or cancelled.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return false;
  }
  wl_display_flush(display_);
  // read_events takes a socket with nothing to read for a broken connection: ask first.
  pollfd p{wl_display_get_fd(display_), POLLIN, 0};
  if (::poll(&p, 1, 0) > 0) {
    if (wl_display_read_events(display_) < 0) return false;
  } else {
    wl_display_cancel_read(display_);
  }
  // read_events only queues what arrived; the listeners run here.
  if (wl_display_dispatch_pending(display_) < 0) return false;
  return wl_display_get_error(display_) == 0;
}

bool ConexionWayland::idaYVuelta(int plazoMs) {
  if (perdida_) return false;
  bool respondio = false;
  wl_callback* llamada = wl_display_sync(display_);
  wl_callback_add_listener(llamada, &kOyenteRespuesta, &respondio);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(plazoMs);
  while (!respondio && leerSinEsperar()) {
    // The answer may have come in the read just made; polling now could sleep out the whole
    // remaining time for nothing.
    if (respondio) break;
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
                           limite - std::chrono::steady_clock::now())
                           .count();
    if (falta <= 0) break;
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(falta));
  }
  // Unanswered, the callback would later write to this frame's flag.
  if (!respondio) wl_callback_destroy(llamada);
  return respondio;
}

void ConexionWayland::servir(VigiaDescriptores& vigia, std::function<void()> alPerder) {
  alPerder_ = std::move(alPerder);
  // Requests queued during setup go out now, since the callback below runs only when the
  // compositor sends something.
  wl_display_flush(display_);
  vigilancia_ = vigia.vigilar(wl_display_get_fd(display_), [this] {
    if (leerSinEsperar()) return;
    perdida_ = true;
    vigilancia_.quitar();
    // The function is taken out of the member before it is called, so it cannot run a second time.
    if (auto f = std::exchange(alPerder_, nullptr)) f();
  });
}

}  // namespace tramola::linux_
