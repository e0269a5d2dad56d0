/*
 * Keeps the front window current from the events of zwlr_foreign_toplevel_manager_v1. crear binds
 * the manager and waits one round trip, in which the listeners fill toplevels_; conectar then
 * serves the connection for later events. Changes to a window gather in its Nuevo fields until
 * `done`, when alTerminarCambios applies them together and cambiarFrente tells the subscribers.
 * Callers hold a window by number, and handleDe looks up its protocol handle at each request, so a
 * window already closed is simply not found.
 */
#include "backends/linux/wayland/wlroots/escritorio_toplevels_wlr.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "backends/linux/objeto_contado_linux.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace tramola::linux_ {

namespace {

using Yo = EscritorioToplevelsWlr;

// Carries the number and not the handle: the handle is destroyed when the window closes, while a
// Ventana may live on in a caller.
class ObjetoToplevel final : public ObjetoContadoLinux {
 public:
  ObjetoToplevel(std::uint32_t numero, std::shared_ptr<int> vivas)
      : ObjetoContadoLinux(std::move(vivas)), numero(numero) {}
  const std::uint32_t numero;
};

// `yo` is the object given to add_listener. These callbacks only stage values; nothing reaches
// frente_ before `done`, so no subscriber sees a new title beside an old app id.
const zwlr_foreign_toplevel_handle_v1_listener kOyenteToplevel{
    .title =
        [](void* yo, zwlr_foreign_toplevel_handle_v1* h, const char* t) {
          if (auto* v = static_cast<Yo*>(yo)->toplevel(h)) v->tituloNuevo = t;
        },
    .app_id =
        [](void* yo, zwlr_foreign_toplevel_handle_v1* h, const char* a) {
          if (auto* v = static_cast<Yo*>(yo)->toplevel(h)) v->appIdNuevo = a;
        },
    .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    .state =
        [](void* yo, zwlr_foreign_toplevel_handle_v1* h, wl_array* estados) {
          auto* v = static_cast<Yo*>(yo)->toplevel(h);
          if (!v) return;
          // The event brings the whole set of states, not a difference: cleared first, so that a
          // list without "activated" takes the activation away. The array's size is in bytes: 8
          // bytes are two states.
          v->activadoNuevo = false;
          const auto* e = static_cast<const std::uint32_t*>(estados->data);
          for (std::size_t i = 0; i < estados->size / sizeof(std::uint32_t); ++i) {
            if (e[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) v->activadoNuevo = true;
          }
        },
    .done = [](void* yo,
               zwlr_foreign_toplevel_handle_v1* h) { static_cast<Yo*>(yo)->alTerminarCambios(h); },
    .closed = [](void* yo,
                 zwlr_foreign_toplevel_handle_v1* h) { static_cast<Yo*>(yo)->alCerrar(h); },
    .parent =
        [](void* yo, zwlr_foreign_toplevel_handle_v1* h, zwlr_foreign_toplevel_handle_v1* p) {
          // A window with a parent counts as a dialog; a null parent makes it an ordinary window
          // again.
          if (auto* v = static_cast<Yo*>(yo)->toplevel(h)) v->dialogoNuevo = p != nullptr;
        },
};

const zwlr_foreign_toplevel_manager_v1_listener kOyenteGestor{
    .toplevel = [](void* yo, zwlr_foreign_toplevel_manager_v1*,
                   zwlr_foreign_toplevel_handle_v1* h) { static_cast<Yo*>(yo)->alAparecer(h); },
    .finished = [](void*, zwlr_foreign_toplevel_manager_v1*) {},
};

}  // namespace

std::unique_ptr<EscritorioToplevelsWlr> EscritorioToplevelsWlr::crear(RegistroSistema& registro,
                                                                      std::string& motivo) {
  auto conexion = ConexionWayland::abrir(motivo);
  if (!conexion) return nullptr;
  // Version 3 is the one that adds the `parent` event, from which `dialogo` comes.
  auto* gestor = static_cast<zwlr_foreign_toplevel_manager_v1*>(
      conexion->enlazar(zwlr_foreign_toplevel_manager_v1_interface, 3));
  if (!gestor) {
    motivo =
        "el compositor no ofrece zwlr_foreign_toplevel_manager_v1, por el que Tramola sabe "
        "qué ventana está al frente";
    return nullptr;
  }
  std::string motivoPortapapeles;
  // A compositor without data-control is no reason to fail: the pointer stays null, and the reason
  // is kept for impedimento and escribirUrls.
  auto portapapeles = PortapapelesDataControl::crear(registro, motivoPortapapeles);
  std::unique_ptr<EscritorioToplevelsWlr> r(new EscritorioToplevelsWlr(
      registro, std::move(conexion), gestor, std::move(portapapeles), motivoPortapapeles));
  // The windows there are now, each with its state, before anything asks.
  if (!r->conexion_->idaYVuelta()) {
    motivo = "el compositor Wayland no contestó a tiempo";
    return nullptr;
  }
  return r;
}

EscritorioToplevelsWlr::EscritorioToplevelsWlr(
    RegistroSistema& registro, std::unique_ptr<ConexionWayland> conexion,
    zwlr_foreign_toplevel_manager_v1* gestor, std::unique_ptr<PortapapelesDataControl> portapapeles,
    std::string motivoPortapapeles)
    : registro_(registro),
      conexion_(std::move(conexion)),
      gestor_(gestor),
      portapapeles_(std::move(portapapeles)),
      motivoPortapapeles_(std::move(motivoPortapapeles)) {
  // Unset or empty, the variable gives the name "wlroots".
  const char* escritorio = std::getenv("XDG_CURRENT_DESKTOP");
  nombre_ = escritorio && *escritorio ? escritorio : "wlroots";
  zwlr_foreign_toplevel_manager_v1_add_listener(gestor_, &kOyenteGestor, this);
}

EscritorioToplevelsWlr::~EscritorioToplevelsWlr() {
  // The handles go before their manager. conexion_ is still alive here, since members are
  // destroyed after this body, so the last requests can still be sent.
  for (auto& [h, _] : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(h);
  zwlr_foreign_toplevel_manager_v1_stop(gestor_);
  // The proxy goes without waiting for `finished`: the connection closes with this object.
  wl_proxy_destroy(reinterpret_cast<wl_proxy*>(gestor_));
  conexion_->enviar();
}

void EscritorioToplevelsWlr::conectar(VigiaDescriptores& vigia) {
  if (portapapeles_) portapapeles_->conectar(vigia);
  conexion_->servir(vigia, [this] {
    registro_.escribir(
        "Tramola: se perdió la conexión con el compositor Wayland; la ventana del frente deja de "
        "saberse hasta que Tramola vuelva a abrirse.");
    // Without events the last front window would stay for good; clearing it also lets the
    // subscribers know.
    cambiarFrente(std::nullopt);
  });
}

EscritorioToplevelsWlr::Toplevel* EscritorioToplevelsWlr::toplevel(
    zwlr_foreign_toplevel_handle_v1* h) {
  auto it = toplevels_.find(h);
  return it == toplevels_.end() ? nullptr : &it->second;
}

void EscritorioToplevelsWlr::alAparecer(zwlr_foreign_toplevel_handle_v1* h) {
  Toplevel t;
  // Numbers start at 1 and count up, so a closed window's number is not handed to the next one,
  // even if the new handle gets the same address.
  t.numero = proximoNumero_++;
  toplevels_.emplace(h, std::move(t));
  // Added within the `toplevel` event itself, so that the handle's first title and state find a
  // listener.
  zwlr_foreign_toplevel_handle_v1_add_listener(h, &kOyenteToplevel, this);
}

// Two windows change when the focus moves, in either order. From window 1 to 2: if 1 finishes
// first, the front becomes none and then 2; if 2 does, the front is already 2 when 1 finishes,
// eraFrente is false and 2 stays.
void EscritorioToplevelsWlr::alTerminarCambios(zwlr_foreign_toplevel_handle_v1* h) {
  Toplevel* v = toplevel(h);
  if (!v) return;
  v->appId = v->appIdNuevo;
  v->titulo = v->tituloNuevo;
  v->dialogo = v->dialogoNuevo;
  const bool eraFrente = frente_ && frente_->numero == v->numero;
  v->activado = v->activadoNuevo;
  if (v->activado) {
    FrenteWayland f;
    f.appId = v->appId;
    f.titulo = v->titulo;
    f.numero = v->numero;
    f.dialogo = v->dialogo;
    cambiarFrente(f);
  } else if (eraFrente) {
    cambiarFrente(std::nullopt);
  }
}

void EscritorioToplevelsWlr::alCerrar(zwlr_foreign_toplevel_handle_v1* h) {
  Toplevel* v = toplevel(h);
  // Before the erase, since `v` points into the map and the subscribers called here may still look
  // the window up.
  if (v && frente_ && frente_->numero == v->numero) cambiarFrente(std::nullopt);
  toplevels_.erase(h);
  zwlr_foreign_toplevel_handle_v1_destroy(h);
}

// An equal value calls nobody. frente_ is set before the calls, so a subscriber that reads
// frente() gets the new one. The shared pointers are copied first: a subscriber may drop its
// subscription while it runs, without destroying the function under it.
void EscritorioToplevelsWlr::cambiarFrente(std::optional<FrenteWayland> nuevo) {
  if (nuevo == frente_) return;
  frente_ = std::move(nuevo);
  std::vector<std::shared_ptr<std::function<void()>>> llamar;
  for (const auto& [_, f] : oyentes_) llamar.push_back(f);
  for (const auto& f : llamar) (*f)();
}

Suscripcion EscritorioToplevelsWlr::alCambiarFrente(std::function<void()> f) {
  const int id = proximoOyente_++;
  oyentes_.emplace(id, std::make_shared<std::function<void()>>(std::move(f)));
  // The subscription keeps `this`, so it must be dropped before this object goes.
  return Suscripcion([this, id] { oyentes_.erase(id); });
}

std::optional<std::string> EscritorioToplevelsWlr::impedimento(FacilidadWayland f) const {
  switch (f) {
    case FacilidadWayland::frente:
      if (conexion_->perdida()) return "Se perdió la conexión con el compositor Wayland.";
      return std::nullopt;
    case FacilidadWayland::ventanas:
      return "Este compositor no deja a otro programa mover ni redimensionar ventanas: Tramola "
             "lo hace en sway, por su IPC.";
    case FacilidadWayland::portapapeles:
      if (portapapeles_) return std::nullopt;
      return "No se pueden poner archivos en el portapapeles: " + motivoPortapapeles_ + ".";
    case FacilidadWayland::vistaGeneral:
      return "Este compositor no tiene una vista general de ventanas que Tramola pueda abrir.";
  }
  return std::nullopt;
}

VentanaAlFrente EscritorioToplevelsWlr::alFrente() {
  if (!frente_) return {};
  // The 0 stands for the unknown process id, and the last false for modal, which these events do
  // not tell.
  return {Ventana::adoptar(new ObjetoToplevel(frente_->numero, vivas_)), 0, frente_->numero,
          frente_->dialogo, false};
}

// None for a Ventana of another kind or a window already closed. The map is keyed by handle, hence
// the walk by number.
zwlr_foreign_toplevel_handle_v1* EscritorioToplevelsWlr::handleDe(const Ventana& v) const {
  auto* o = dynamic_cast<ObjetoToplevel*>(v.objeto());
  if (!o) return nullptr;
  for (const auto& [h, t] : toplevels_) {
    if (t.numero == o->numero) return h;
  }
  return nullptr;
}

std::optional<std::string> EscritorioToplevelsWlr::titulo(const Ventana& v) {
  auto* h = handleDe(v);
  if (!h) return std::nullopt;
  return toplevels_.at(h).titulo;
}

// True means that the request was sent: the protocol has no reply to say whether the compositor
// obeyed.
bool EscritorioToplevelsWlr::minimizar(const Ventana& v) {
  auto* h = handleDe(v);
  if (!h) return false;
  zwlr_foreign_toplevel_handle_v1_set_minimized(h);
  conexion_->enviar();
  return true;
}

bool EscritorioToplevelsWlr::fijarPantallaCompleta(const Ventana& v, bool si) {
  auto* h = handleDe(v);
  // The full screen requests exist from version 2 on; sent to an older object they would be a
  // protocol error, which ends the connection.
  if (!h || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(h)) < 2) return false;
  if (si) {
    // With no output named, the compositor chooses the screen.
    zwlr_foreign_toplevel_handle_v1_set_fullscreen(h, nullptr);
  } else {
    zwlr_foreign_toplevel_handle_v1_unset_fullscreen(h);
  }
  conexion_->enviar();
  return true;
}

void EscritorioToplevelsWlr::escribirUrls(const std::vector<UrlArchivo>& urls) {
  if (portapapeles_) {
    portapapeles_->escribirUrls(urls);
    return;
  }
  registro_.escribir(
      "Tramola: no se pudo poner los archivos en el portapapeles: " + motivoPortapapeles_ + ".");
}

}  // namespace tramola::linux_
