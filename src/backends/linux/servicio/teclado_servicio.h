#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backends/linux/servicio/canal_servicio.h"
#include "backends/linux/servicio/eventos_servicio.h"
#include "backends/linux/servicio/mapa_teclado.h"
#include "backends/linux/servicio/mapa_wayland.h"
#include "backends/posix/plataforma_posix.h"

using Display = struct _XDisplay;

namespace tramola::linux_ {

// Where the input service listens: $TRAMOLA_SOCKET_ENTRADA (tests, a service of one's own), else
// the package's socket.
std::string rutaSocketEntrada();

// The layout names the X server compiled its keymap from (the root window's _XKB_RULES_NAMES,
// which setxkbmap and the desktops write); none when the server does not say.
std::optional<NombresTeclado> nombresDeX11(Display* dpy);

// The keyboard through the input service, as a desktop session uses it: the channel, the taps
// and posting over it, Caps Lock on press, and the session's layout for the text it types (the
// compositor's keymap on Wayland, the X server's rules names on X11, else the system's layout,
// said in one line). Main thread only.
struct TecladoServicio {
  std::unique_ptr<CanalServicio> canal;
  std::unique_ptr<EventosServicio> eventos;
  std::unique_ptr<BloqMayusServicio> bloqMayus;
  std::unique_ptr<MapaWayland> mapaWayland;
  std::unique_ptr<MapaTeclado> mapaFijo;

  // The key and level that type `c` on the session's layout now.
  std::optional<TeclaEscrita> buscar(char32_t c) const;
};

// Connects to the service and waits for its hello a moment (`espera` seconds): the session
// chooses its keyboard's path by it. Only a socket that is there and accepts makes it wait (no
// socket, or a refused peer, answers at once): systemd's, which starts the service on this very
// connection, and that start may take seconds on a loaded or slow machine. `x11`: the X display,
// none on Wayland. `resto`: where events go while the service is away. `consecuencia`: what its log
// line says is lost without it. None when the service did not answer and `soloSiContesta`;
// otherwise the channel keeps trying.
std::unique_ptr<TecladoServicio> abrirTecladoServicio(posix::PlataformaPosix& posix, Display* x11,
                                                      Eventos* resto,
                                                      const std::string& consecuencia,
                                                      bool soloSiContesta, double espera = 5.0);

}  // namespace tramola::linux_
