/*
 * Finds which keyboard layout the session uses and assembles the objects that work the keyboard
 * through the input service. abrirTecladoServicio opens the channel first, because the event and
 * Caps Lock objects are built on it, then picks a keymap and last installs buscar as the character
 * lookup of the event options. buscarDistribucion fills at most one of mapaWayland and mapaFijo,
 * and buscar consults them in that order. A layout that cannot be found does not fail the opening.
 */
#include "backends/linux/servicio/teclado_servicio.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

namespace tramola::linux_ {

std::string rutaSocketEntrada() {
  const char* v = std::getenv("TRAMOLA_SOCKET_ENTRADA");
  // A variable that is set but empty counts as unset.
  return v && *v ? v : std::string(protocolo_entrada::kRutaSocket);
}

std::optional<NombresTeclado> nombresDeX11(Display* dpy) {
  // True asks only for an atom that already exists: None means no client ever named this property,
  // so there is nothing to read.
  const Atom atomo = XInternAtom(dpy, "_XKB_RULES_NAMES", True);
  if (atomo == None) return std::nullopt;
  Atom tipo = None;
  int formato = 0;
  unsigned long cuantos = 0, resto = 0;
  unsigned char* datos = nullptr;
  // Xlib counts this length in 32-bit units, so 1024 allows up to 4096 bytes.
  constexpr long kLargoMaximo = 1024;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), atomo, 0, kLargoMaximo, False, XA_STRING,
                         &tipo, &formato, &cuantos, &resto, &datos) != Success ||
      !datos) {
    return std::nullopt;
  }
  // rules, model, layout, variant, options: each ended by a zero.
  std::vector<std::string> campos;
  std::string campo;
  for (unsigned long i = 0; i < cuantos; ++i) {
    if (datos[i] == 0) {
      // An empty field is kept, since the position gives the meaning: "evdev", "pc105", "us,es",
      // ",intl" and "" become five entries, the last one empty.
      campos.push_back(std::move(campo));
      campo.clear();
    } else {
      campo.push_back(static_cast<char>(datos[i]));
    }
  }
  // Covers a last field that came without its closing zero.
  if (!campo.empty()) campos.push_back(std::move(campo));
  XFree(datos);
  // Pads a short property with empty fields, so that indexes 2 to 4 below exist.
  campos.resize(5);
  if (campos[2].empty()) return std::nullopt;
  // The order changes here: layout, variant, model, options. The rules name is dropped.
  return NombresTeclado{campos[2], campos[3], campos[1], campos[4]};
}

std::optional<TeclaEscrita> TecladoServicio::buscar(char32_t c) const {
  // The connection can exist without a keymap at this moment; the search then goes on to mapaFijo.
  if (mapaWayland && mapaWayland->mapa())
    return mapaWayland->mapa()->buscar(c, mapaWayland->grupo());
  if (mapaFijo) return mapaFijo->buscar(c);
  return std::nullopt;
}

namespace {

// The layout of the session for typed text.
void buscarDistribucion(TecladoServicio& t, posix::PlataformaPosix& posix, Display* x11) {
  std::string error;
  std::optional<NombresTeclado> nombres;
  if (x11) {
    nombres = nombresDeX11(x11);
  } else {
    t.mapaWayland = MapaWayland::conectar(posix.bucle, posix.registro, error);
    if (t.mapaWayland) return;
  }
  std::string porque = x11 ? "el servidor X no dice su distribución de teclado"
                           : "el compositor no dio su mapa de teclado (" + error + ")";
  if (!nombres) nombres = nombresDelSistema();
  std::string deQuien = " del sistema";
  if (!nombres) {
    nombres = NombresTeclado{"us", "", "", ""};
    deQuien = ", la de XKB por omisión (el sistema no dice la suya)";
  }
  t.mapaFijo = MapaTeclado::desdeNombres(*nombres, error);
  if (x11 && t.mapaFijo) return;
  std::string linea = "Tramola: " + porque + "; lo que Tramola escribe (Super+2 @) sigue la " +
                      "distribución \"" + nombres->distribucion + "\"" + deQuien;
  if (!t.mapaFijo) linea += ", que XKB no conoce (" + error + "); no va a escribir nada";
  posix.registro.escribir(linea);
}

}  // namespace

std::unique_ptr<TecladoServicio> abrirTecladoServicio(posix::PlataformaPosix& posix, Display* x11,
                                                      Eventos* resto,
                                                      const std::string& consecuencia,
                                                      bool soloSiContesta, double espera) {
  auto t = std::make_unique<TecladoServicio>();
  t->canal = std::make_unique<CanalServicio>(rutaSocketEntrada(), posix.bucle, posix.bucle,
                                             posix.registro, consecuencia);
  // The wait comes first in the condition, so it happens whatever soloSiContesta says; the flag
  // only decides whether silence ends the opening.
  if (!t->canal->esperarSaludo(espera) && soloSiContesta) return nullptr;
  t->eventos = std::make_unique<EventosServicio>(*t->canal, posix.reloj, posix.registro, resto);
  t->bloqMayus = std::make_unique<BloqMayusServicio>(*t->canal);
  buscarDistribucion(*t, posix, x11);
  // The raw pointer stays good when the unique_ptr is handed to the caller, because the object
  // itself does not move.
  t->eventos->opciones().buscarCaracter = [p = t.get()](char32_t c) { return p->buscar(c); };
  return t;
}

}  // namespace tramola::linux_
