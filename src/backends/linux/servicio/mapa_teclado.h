#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "entrada/protocolo_entrada.h"
#include "platform/teclado.h"

struct xkb_context;
struct xkb_keymap;

namespace tramola::linux_ {

// The third shift level (AltGr on most European and Latin American layouts), beside teclado.h's
// modifiers: what types "@" on a Spanish or German keyboard. Only typed text carries it.
inline constexpr Modificadores kAltGr = 32;

// A character typed on a layout: the kernel key and the modifiers of the level that gives it.
struct TeclaEscrita {
  std::int32_t tecla = 0;
  Modificadores modificadores = 0;  // kMayus and kAltGr; what else a level needs, where it does
  bool operator==(const TeclaEscrita&) const = default;
};

// The names of a layout as XKB's rules read them ("latam", "de" …); empty fields take the
// rules' defaults.
struct NombresTeclado {
  std::string distribucion;  // layout
  std::string variante;
  std::string modelo;
  std::string opciones;
  bool operator==(const NombresTeclado&) const = default;
};

// The layout this machine's console and new sessions use: XKB_DEFAULT_LAYOUT (and its
// siblings) where the environment sets it, else /etc/default/keyboard's XKBLAYOUT …
// (`archivo`), else none.
std::optional<NombresTeclado> nombresDelSistema(const char* archivo = "/etc/default/keyboard");

// A keyboard layout compiled by xkbcommon, asked which key and level type a character: the
// inverse of what the compositor does with a key press. Immutable once made.
class MapaTeclado {
 public:
  // From a keymap in XKB's text form (what a Wayland compositor sends). None when it does not
  // compile, with the reason in `error`.
  static std::unique_ptr<MapaTeclado> desdeTexto(std::string_view texto, std::string& error);
  // From layout names through the system's XKB rules (xkb-data).
  static std::unique_ptr<MapaTeclado> desdeNombres(const NombresTeclado& nombres,
                                                   std::string& error);
  ~MapaTeclado();
  MapaTeclado(const MapaTeclado&) = delete;
  MapaTeclado& operator=(const MapaTeclado&) = delete;

  // The key and modifiers that type `c` on the layout `grupo` (the first where it is out of
  // range): the lowest level that has it, on the lowest key among those with the fewest
  // modifiers. None when no key of the layout types it, or only with modifiers Tramola cannot
  // press.
  std::optional<TeclaEscrita> buscar(char32_t c, std::uint32_t grupo = 0) const;

 private:
  MapaTeclado(xkb_context* contexto, xkb_keymap* mapa);
  std::optional<Modificadores> traducir(std::uint32_t mascara) const;
  std::int32_t teclaAltGr(std::uint32_t capa) const;

  xkb_context* contexto_;
  xkb_keymap* mapa_;
  std::uint32_t mayus_ = 0, ctrl_ = 0, alt_ = 0, super_ = 0, altGr_ = 0;  // modifier masks
  std::uint32_t ignorados_ = 0;  // Caps Lock and Num Lock: never needed to reach a level
};

}  // namespace tramola::linux_
