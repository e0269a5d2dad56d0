/*
 * Keeps the compositor's current keymap and layout group by chaining Wayland listeners: the
 * registry yields a seat, the seat's capabilities yield a keyboard, and the keyboard delivers the
 * keymap. The listeners share one Estado, passed as their user data, and each step registers the
 * next listener on it. conectar drives that chain with blocking round trips until a keymap
 * compiles, then hands the connection's descriptor to the watcher. From then on leer dispatches
 * whatever arrives to the same listeners, so a later keymap replaces the stored one.
 */
#include "backends/linux/servicio/mapa_wayland.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <string_view>

namespace tramola::linux_ {

// Listeners hold its raw address, so it lives on the heap and must outlast the registry, seat and
// keyboard proxies.
struct MapaWayland::Estado {
  explicit Estado(RegistroSistema& r) : registroSistema(r) {}
  RegistroSistema& registroSistema;
  wl_registry* registro = nullptr;
  wl_seat* asiento = nullptr;
  wl_keyboard* teclado = nullptr;
  std::unique_ptr<MapaTeclado> mapa;
  std::uint32_t grupo = 0;

  // Takes ownership of `fd`: every path closes it, the refused formats included.
  void keymap(std::uint32_t formato, int fd, std::uint32_t tamanio) {
    if (formato != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || tamanio == 0) {
      ::close(fd);
      return;
    }
    // A mapping stays valid after its descriptor is closed, so only munmap has to wait until the
    // text is compiled.
    void* datos = ::mmap(nullptr, tamanio, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (datos == MAP_FAILED) {
      registroSistema.escribir(
          std::string("Tramola: no se pudo leer el mapa de teclado del compositor: ") +
          std::strerror(errno));
      return;
    }
    std::string error;
    auto nuevo =
        MapaTeclado::desdeTexto(std::string_view(static_cast<const char*>(datos), tamanio), error);
    ::munmap(datos, tamanio);
    // A keymap that does not compile leaves both `mapa` and `grupo` as they were.
    if (!nuevo) {
      registroSistema.escribir("Tramola: " + error +
                               "; el texto que escribe sigue el mapa anterior");
      return;
    }
    mapa = std::move(nuevo);
    // The old group indexed the previous keymap's layouts; start at the first until a modifiers
    // event names another.
    grupo = 0;
  }
};

namespace {

using Estado = MapaWayland::Estado;

void alKeymap(void* datos, wl_keyboard*, std::uint32_t formato, int fd, std::uint32_t tamanio) {
  static_cast<Estado*>(datos)->keymap(formato, fd, tamanio);
}
// libwayland aborts on an event whose listener entry is null, so the unused events need empty
// handlers too.
void alEntrar(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void alSalir(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void alTecla(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void alModificadores(void* datos, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t, std::uint32_t grupo) {
  static_cast<Estado*>(datos)->grupo = grupo;
}
void alRepeticion(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kOyenteTeclado = {alKeymap, alEntrar,        alSalir,
                                             alTecla,  alModificadores, alRepeticion};

// Can arrive again as keyboards come and go: the checks keep at most one wl_keyboard, and losing
// it leaves the last keymap in place.
void alCapacidades(void* datos, wl_seat* asiento, std::uint32_t capacidades) {
  auto* e = static_cast<Estado*>(datos);
  const bool tiene = (capacidades & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (tiene && !e->teclado) {
    e->teclado = wl_seat_get_keyboard(asiento);
    wl_keyboard_add_listener(e->teclado, &kOyenteTeclado, e);
  } else if (!tiene && e->teclado) {
    wl_keyboard_destroy(e->teclado);
    e->teclado = nullptr;
  }
}
void alNombreAsiento(void*, wl_seat*, const char*) {}
const wl_seat_listener kOyenteAsiento = {alCapacidades, alNombreAsiento};

void alGlobal(void* datos, wl_registry* registro, std::uint32_t nombre, const char* interfaz,
              std::uint32_t version) {
  auto* e = static_cast<Estado*>(datos);
  // The first seat: the one every session has.
  if (e->asiento || std::strcmp(interfaz, wl_seat_interface.name) != 0) return;
  // Version 5 at most, the newest these listener tables are meant for: a compositor offering 8 is
  // bound at 5, one offering 3 at 3.
  e->asiento = static_cast<wl_seat*>(
      wl_registry_bind(registro, nombre, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
  wl_seat_add_listener(e->asiento, &kOyenteAsiento, e);
}
void alGlobalQuitado(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kOyenteRegistro = {alGlobal, alGlobalQuitado};

}  // namespace

std::unique_ptr<MapaWayland> MapaWayland::conectar(VigiaDescriptores& vigia,
                                                   RegistroSistema& registro, std::string& error,
                                                   const char* nombre) {
  std::unique_ptr<MapaWayland> m(new MapaWayland(std::make_unique<Estado>(registro)));
  m->display_ = wl_display_connect(nombre);
  if (!m->display_) {
    error = "no contesta ningún compositor Wayland";
    return nullptr;
  }
  m->estado_->registro = wl_display_get_registry(m->display_);
  wl_registry_add_listener(m->estado_->registro, &kOyenteRegistro, m->estado_.get());
  // The seat, its capabilities, then the keymap: a round trip each.
  for (int i = 0; i < 3 && !m->estado_->mapa; ++i) {
    if (wl_display_roundtrip(m->display_) < 0) break;
  }
  if (!m->estado_->mapa) {
    error = m->estado_->teclado ? "el compositor no mandó su mapa de teclado"
                                : "el compositor no tiene teclado";
    return nullptr;
  }
  const int fd = wl_display_get_fd(m->display_);
  // The raw pointer holds because the destructor removes this watch before anything else.
  m->vigilancia_ = vigia.vigilar(fd, [p = m.get()] { p->leer(); });
  return m;
}

MapaWayland::MapaWayland(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

// The pointer is only good until the next keymap is dispatched, which frees the map behind it.
const MapaTeclado* MapaWayland::mapa() const {
  return estado_->mapa.get();
}

std::uint32_t MapaWayland::grupo() const {
  return estado_->grupo;
}

void MapaWayland::leer() {
  // Blocks when nothing is pending, hence called only from the descriptor's watch.
  if (wl_display_dispatch(display_) < 0) {
    // The compositor went away: the last keymap stays, and the application ends with it anyway.
    vigilancia_.quitar();
    return;
  }
  // Handlers may have queued requests, such as get_keyboard for a keyboard just plugged in;
  // unflushed, they would sit in the buffer.
  wl_display_flush(display_);
}

// Also runs when conectar fails halfway, hence the null checks. Proxies go before their display,
// and `estado_` is freed after this body.
MapaWayland::~MapaWayland() {
  vigilancia_.quitar();
  if (estado_->teclado) wl_keyboard_destroy(estado_->teclado);
  if (estado_->asiento) wl_seat_destroy(estado_->asiento);
  if (estado_->registro) wl_registry_destroy(estado_->registro);
  if (display_) wl_display_disconnect(display_);
}

}  // namespace tramola::linux_
