/*
 * Decides which desktop adapter handles windows, front app and clipboard in a Wayland session.
 * candidatosEscritorio turns the XDG_CURRENT_DESKTOP list into an ordered set of kinds, and
 * elegirEscritorioWayland tries the factory of each until one returns an adapter.
 * fabricasEscritorio supplies the real factories, while the choice itself only sees the functions
 * it is given. Each failed attempt is logged, and the first reason is kept as the result's motivo.
 */
#include "backends/linux/wayland/eleccion_escritorio.h"

#include <algorithm>
#include <cstdlib>

#include "backends/linux/wayland/gnome/escritorio_gnome.h"
#include "backends/linux/wayland/kwin/escritorio_kwin.h"
#include "backends/linux/wayland/wlroots/escritorio_wlroots.h"
#include "dbus/bus_dbus.h"

namespace tramola::linux_ {
namespace {

// The names desktops put in $XDG_CURRENT_DESKTOP, by kind.
std::optional<TipoEscritorio> tipoDe(std::string_view nombre) {
  struct Nombre {
    std::string_view nombre;
    TipoEscritorio tipo;
  };
  constexpr Nombre kNombres[] = {
      {"GNOME", TipoEscritorio::gnome},      {"GNOME-Classic", TipoEscritorio::gnome},
      {"KDE", TipoEscritorio::kwin},         {"sway", TipoEscritorio::wlroots},
      {"Hyprland", TipoEscritorio::wlroots}, {"wlroots", TipoEscritorio::wlroots},
  };
  for (const auto& n : kNombres) {
    // The comparison is exact, capitals included: "sway" matches and "Sway" does not.
    if (n.nombre == nombre) return n.tipo;
  }
  return std::nullopt;
}

const char* nombreDe(TipoEscritorio t) {
  switch (t) {
    case TipoEscritorio::gnome:
      return "GNOME";
    case TipoEscritorio::kwin:
      return "KDE Plasma";
    case TipoEscritorio::wlroots:
      return "wlroots (sway)";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace

std::vector<TipoEscritorio> candidatosEscritorio(std::string_view lista) {
  std::vector<TipoEscritorio> r;
  while (!lista.empty()) {
    auto fin = lista.find(':');
    // With no colon left, fin is npos and substr takes the whole remainder; the next line then
    // empties the list and ends the loop.
    auto tipo = tipoDe(lista.substr(0, fin));
    lista = fin == std::string_view::npos ? std::string_view{} : lista.substr(fin + 1);
    // Keeps the order of first mention without repeats: "KDE:GNOME:KDE" gives kwin, gnome, and
    // "ubuntu:GNOME" gives just gnome.
    if (tipo && std::find(r.begin(), r.end(), *tipo) == r.end()) r.push_back(*tipo);
  }
  // All three are tried only when no name was recognised; a recognised desktop whose adapter fails
  // does not lead to the others.
  if (r.empty()) r = {TipoEscritorio::gnome, TipoEscritorio::kwin, TipoEscritorio::wlroots};
  return r;
}

EleccionEscritorio elegirEscritorioWayland(std::string_view xdgCurrentDesktop,
                                           const FabricasEscritorio& fabricas,
                                           RegistroSistema& registro) {
  EleccionEscritorio r;
  const std::string nombrado = xdgCurrentDesktop.empty()
                                   ? "sin XDG_CURRENT_DESKTOP"
                                   : "XDG_CURRENT_DESKTOP=" + std::string(xdgCurrentDesktop);
  for (TipoEscritorio t : candidatosEscritorio(xdgCurrentDesktop)) {
    const FabricaEscritorio& fabrica = t == TipoEscritorio::gnome  ? fabricas.gnome
                                       : t == TipoEscritorio::kwin ? fabricas.kwin
                                                                   : fabricas.wlroots;
    // An empty function means that kind is not available to this caller; it is passed over without
    // a log line.
    if (!fabrica) continue;
    std::string motivo;
    if (auto e = fabrica(motivo)) {
      registro.escribir("Tramola: ventanas, app del frente y portapapeles a través de " +
                        std::string(e->nombre()) + " (" + nombrado + ")");
      r.escritorio = std::move(e);
      // An earlier candidate may have left its reason here; a successful choice carries none.
      r.motivo.clear();
      return r;
    }
    if (motivo.empty()) motivo = "no contestó";
    registro.escribir("Tramola: sin el adaptador de " + std::string(nombreDe(t)) + ": " + motivo);
    // Later failures are only logged, so the caller gets the reason of the preferred candidate.
    if (r.motivo.empty()) r.motivo = motivo;
  }
  // Still empty only when every candidate lacked a factory, since a failed attempt always leaves
  // some text.
  if (r.motivo.empty()) {
    const std::string falta = "no tiene con qué manejar las ventanas de este escritorio Wayland (" +
                              nombrado + "): sabe de GNOME, KDE Plasma y sway";
    r.motivo = "Tramola " + falta;
    registro.escribir("Tramola: " + falta);
  }
  return r;
}

FabricasEscritorio fabricasEscritorio(RegistroSistema& registro,
                                      std::unique_ptr<PortapapelesDataControl>& portapapelesKwin) {
  FabricasEscritorio f;
  // The factories hold references, so `registro`, and for KWin `portapapelesKwin` too, must
  // outlive them.
  f.gnome = [&registro](std::string& motivo) -> std::unique_ptr<EscritorioWayland> {
    auto bus = BusDbus::abrir(BusDbus::Cual::sesion, motivo);
    if (!bus) {
      motivo = "sin bus de sesión (" + motivo + ")";
      return nullptr;
    }
    return crearEscritorioGnome(std::move(*bus), registro, motivo);
  };
  f.kwin = [&registro,
            &portapapelesKwin](std::string& motivo) -> std::unique_ptr<EscritorioWayland> {
    OpcionesKwin o;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A std::string cannot be built from a null pointer, so an unset variable becomes an empty
    // folder.
    o.carpetaScript = runtime ? runtime : "";
    o.plantilla = plantillaKwinInstalada();
    // KWin's clipboard is the compositor's data-control protocol, which the adapter is handed.
    std::string sinPortapapeles;
    // The reason goes to a string of its own: a missing clipboard is logged but does not make the
    // KWin adapter fail.
    portapapelesKwin = PortapapelesDataControl::crear(registro, sinPortapapeles);
    if (!portapapelesKwin) {
      registro.escribir("Tramola: sin portapapeles en KDE Plasma: " + sinPortapapeles);
    }
    // The adapter gets a plain pointer, null without a clipboard; ownership stays with the
    // caller's unique_ptr.
    auto kwin = crearEscritorioKwin(o, portapapelesKwin.get(), registro, motivo);
    // Without the adapter the clipboard has no user, so its connection is closed before another
    // candidate is tried.
    if (!kwin) portapapelesKwin.reset();
    return kwin;
  };
  f.wlroots = [&registro](std::string& motivo) { return crearEscritorioWlroots(registro, motivo); };
  return f;
}

}  // namespace tramola::linux_
