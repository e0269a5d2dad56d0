#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/linux/wayland/comun/portapapeles_data_control.h"
#include "backends/linux/wayland/escritorio_wayland.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// Makes one desktop's adapter, ready to be connected; none when that desktop does not answer,
// with the reason (Spanish, one line, with the command that mends it where there is one) in
// `motivo`.
using FabricaEscritorio = std::function<std::unique_ptr<EscritorioWayland>(std::string& motivo)>;

// The adapters this build knows, one per kind of desktop; an empty one is a desktop without one.
struct FabricasEscritorio {
  FabricaEscritorio gnome;    // GNOME Shell, through Tramola's extension
  FabricaEscritorio kwin;     // KDE Plasma, through a KWin script
  FabricaEscritorio wlroots;  // sway and the other wlroots compositors (Hyprland)
};

// The desktop's adapter, or why there is none.
struct EleccionEscritorio {
  std::unique_ptr<EscritorioWayland> escritorio;
  // Why there is none: the first candidate's reason, or that no adapter knows this desktop.
  std::string motivo;
};

// The kinds of desktop $XDG_CURRENT_DESKTOP names (a list separated by ':', "ubuntu:GNOME"), in
// its order, each once; every kind when it names none Tramola knows, so that whichever answers
// is taken.
enum class TipoEscritorio { gnome, kwin, wlroots };
std::vector<TipoEscritorio> candidatosEscritorio(std::string_view xdgCurrentDesktop);

// Chosen once, at start-up: each candidate's factory in turn, the first that answers; one that
// fails says why in one log line and the next one is tried.
EleccionEscritorio elegirEscritorioWayland(std::string_view xdgCurrentDesktop,
                                           const FabricasEscritorio& fabricas,
                                           RegistroSistema& registro);

// The adapters linked into Tramola, for the running session: the one place where each desktop's
// adapter is named. KWin's is handed a data-control clipboard, kept in `portapapelesKwin`, which
// must outlive the adapter.
FabricasEscritorio fabricasEscritorio(RegistroSistema& registro,
                                      std::unique_ptr<PortapapelesDataControl>& portapapelesKwin);

}  // namespace tramola::linux_
