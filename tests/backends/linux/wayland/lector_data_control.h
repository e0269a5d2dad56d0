/*
 * Reads a Wayland compositor's current selection as a separate client, over a connection opened
 * within the call. The listeners first gather the offers and their types into a local state; then
 * each requested type is asked for through a pipe and read to its end. The caller's function runs
 * between reads, so a source in the same thread can write its side.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/wayland/comun/conexion_wayland.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace tramola::linux_::prueba {

// The clipboard as another program pastes it, through wlroots' data control: for compositors
// where wl-paste finds no seat to read from (KWin's virtual one has no name). `servir` runs
// while it waits for the data, so that the source in this same process can answer.
class LectorDataControl {
 public:
  struct Seleccion {
    std::vector<std::string> tipos;
    std::map<std::string, std::string> contenidos;
  };

  // None without a connection, a manager, a seat or a selection. `pedidos` is not checked against
  // the offered types, and each gets about 10 seconds of its own: three silent types take about
  // 30.
  static std::optional<Seleccion> leer(const std::vector<std::string>& pedidos,
                                       const std::function<void()>& servir) {
    std::string motivo;
    auto c = ConexionWayland::abrir(motivo);
    if (!c) return std::nullopt;
    auto* gestor = static_cast<zwlr_data_control_manager_v1*>(
        c->enlazar(zwlr_data_control_manager_v1_interface, 1));
    auto* asiento = static_cast<wl_seat*>(c->enlazar(wl_seat_interface, 1));
    if (!gestor || !asiento) return std::nullopt;
    Estado e;
    auto* dispositivo = zwlr_data_control_manager_v1_get_data_device(gestor, asiento);
    zwlr_data_control_device_v1_add_listener(dispositivo, &kOyenteDispositivo, &e);
    std::optional<Seleccion> r;
    // The compositor announces the selection once the device exists, so one round trip fills `e`.
    if (c->idaYVuelta() && e.actual) {
      r.emplace();
      r->tipos = e.tipos[e.actual];
      for (const auto& tipo : pedidos) {
        int tubo[2];
        // Non-blocking, so that a read after a poll without data returns -1 and the loop gets back
        // to `servir`.
        if (::pipe2(tubo, O_CLOEXEC | O_NONBLOCK) != 0) break;
        zwlr_data_control_offer_v1_receive(e.actual, tipo.c_str(), tubo[1]);
        // Nothing in the loop below flushes this connection. libwayland duplicated the descriptor
        // on queueing the request; our own copy must close too, or the read would never see the
        // end.
        c->enviar();
        ::close(tubo[1]);
        std::string datos;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (bool fin = false; !fin && std::chrono::steady_clock::now() < limite;) {
          servir();
          pollfd p{tubo[0], POLLIN, 0};
          ::poll(&p, 1, 20);
          char b[4096];
          const ssize_t n = ::read(tubo[0], b, sizeof b);
          if (n > 0) datos.append(b, static_cast<std::size_t>(n));
          // Only 0 is the end; -1 tries again until the limit, and what came by then is kept.
          fin = n == 0;
        }
        ::close(tubo[0]);
        r->contenidos[tipo] = datos;
      }
    }
    for (auto& [oferta, _] : e.tipos) zwlr_data_control_offer_v1_destroy(oferta);
    zwlr_data_control_device_v1_destroy(dispositivo);
    zwlr_data_control_manager_v1_destroy(gestor);
    wl_seat_destroy(asiento);
    c->enviar();
    return r;
  }

 private:
  struct Estado {
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> tipos;
    zwlr_data_control_offer_v1* actual = nullptr;
  };
  static inline const zwlr_data_control_offer_v1_listener kOyenteOferta{
      [](void* d, zwlr_data_control_offer_v1* o, const char* tipo) {
        static_cast<Estado*>(d)->tipos[o].emplace_back(tipo);
      }};
  static inline const zwlr_data_control_device_v1_listener kOyenteDispositivo{
      [](void* d, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* o) {
        // The type events follow this one, so the offer needs its listener before the handler
        // returns. The entry made here lets the cleanup find an offer without types.
        static_cast<Estado*>(d)->tipos[o];
        zwlr_data_control_offer_v1_add_listener(o, &kOyenteOferta, d);
      },
      [](void* d, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* o) {
        // Null when the selection is empty.
        static_cast<Estado*>(d)->actual = o;
      },
      [](void*, zwlr_data_control_device_v1*) {},
      [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}};
};

}  // namespace tramola::linux_::prueba
