#include "backends/linux/servicio/mapa_teclado.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <fstream>

namespace tramola::linux_ {

namespace {

// The kernel's key code is XKB's minus this, on every evdev keymap.
constexpr xkb_keycode_t kDesplazamientoEvdev = 8;

std::string variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  return v ? v : "";
}

// A line of /etc/default/keyboard: NAME="value" or NAME=value.
std::optional<std::string> valorDe(std::string_view linea, std::string_view nombre) {
  if (!linea.starts_with(nombre) || linea.size() <= nombre.size() || linea[nombre.size()] != '=') {
    return std::nullopt;
  }
  std::string_view v = linea.substr(nombre.size() + 1);
  while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.remove_suffix(1);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

std::uint32_t bitDe(xkb_keymap* mapa, const char* nombre) {
  const xkb_mod_index_t i = xkb_keymap_mod_get_index(mapa, nombre);
  return i == XKB_MOD_INVALID ? 0 : std::uint32_t{1} << i;
}

// A key of the usual keyboard's block before any other (KEY_EURO and its kind exist on few
// keyboards, and virtual keyboards may not declare them), then the fewest modifiers.
int costo(const TeclaEscrita& t) {
  constexpr std::int32_t kFinBloqueUsual = 0x100;
  return (t.tecla >= kFinBloqueUsual ? 100 : 0) + std::popcount(t.modificadores);
}

}  // namespace

std::optional<NombresTeclado> nombresDelSistema(const char* archivo) {
  NombresTeclado n{variable("XKB_DEFAULT_LAYOUT"), variable("XKB_DEFAULT_VARIANT"),
                   variable("XKB_DEFAULT_MODEL"), variable("XKB_DEFAULT_OPTIONS")};
  if (!n.distribucion.empty()) return n;
  std::ifstream entrada(archivo);
  if (!entrada) return std::nullopt;
  n = {};
  std::string linea;
  while (std::getline(entrada, linea)) {
    if (auto v = valorDe(linea, "XKBLAYOUT")) n.distribucion = *v;
    if (auto v = valorDe(linea, "XKBVARIANT")) n.variante = *v;
    if (auto v = valorDe(linea, "XKBMODEL")) n.modelo = *v;
    if (auto v = valorDe(linea, "XKBOPTIONS")) n.opciones = *v;
  }
  if (n.distribucion.empty()) return std::nullopt;
  return n;
}

std::unique_ptr<MapaTeclado> MapaTeclado::desdeTexto(std::string_view texto, std::string& error) {
  xkb_context* contexto = xkb_context_new(static_cast<xkb_context_flags>(
      XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  if (!contexto) {
    error = "xkbcommon no pudo empezar";
    return nullptr;
  }
  // A keymap sent by a compositor may end in its terminating zero.
  while (!texto.empty() && texto.back() == '\0') texto.remove_suffix(1);
  xkb_keymap* mapa = xkb_keymap_new_from_buffer(
      contexto, texto.data(), texto.size(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!mapa) {
    xkb_context_unref(contexto);
    error = "el mapa de teclado del compositor no se pudo leer";
    return nullptr;
  }
  return std::unique_ptr<MapaTeclado>(new MapaTeclado(contexto, mapa));
}

std::unique_ptr<MapaTeclado> MapaTeclado::desdeNombres(const NombresTeclado& n,
                                                       std::string& error) {
  xkb_context* contexto = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!contexto) {
    error = "xkbcommon no pudo empezar";
    return nullptr;
  }
  auto oNada = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  const xkb_rule_names nombres{nullptr, oNada(n.modelo), oNada(n.distribucion), oNada(n.variante),
                               oNada(n.opciones)};
  xkb_keymap* mapa = xkb_keymap_new_from_names(contexto, &nombres, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!mapa) {
    xkb_context_unref(contexto);
    error = "XKB no conoce la distribución \"" + n.distribucion +
            (n.variante.empty() ? "" : "(" + n.variante + ")") + "\"";
    return nullptr;
  }
  return std::unique_ptr<MapaTeclado>(new MapaTeclado(contexto, mapa));
}

MapaTeclado::MapaTeclado(xkb_context* contexto, xkb_keymap* mapa)
    : contexto_(contexto), mapa_(mapa) {
  mayus_ = bitDe(mapa, XKB_MOD_NAME_SHIFT);
  ctrl_ = bitDe(mapa, XKB_MOD_NAME_CTRL);
  alt_ = bitDe(mapa, XKB_MOD_NAME_ALT);
  super_ = bitDe(mapa, XKB_MOD_NAME_LOGO);
  // ISO_Level3_Shift's real modifier on the keymaps xkb-data gives (and its virtual name, where
  // the keymap keeps it).
  altGr_ = bitDe(mapa, "Mod5") | bitDe(mapa, "LevelThree");
  ignorados_ = bitDe(mapa, XKB_MOD_NAME_CAPS) | bitDe(mapa, XKB_MOD_NAME_NUM);
}

std::int32_t MapaTeclado::teclaAltGr(std::uint32_t capa) const {
  // The right Alt key where it is the one (every layout of xkb-data that has the level), else
  // the lowest key that gives it on its first level of the layout.
  std::int32_t hallada = 0;
  for (xkb_keycode_t k = xkb_keymap_min_keycode(mapa_); k <= xkb_keymap_max_keycode(mapa_); ++k) {
    const xkb_keysym_t* simbolos = nullptr;
    if (k <= kDesplazamientoEvdev ||
        xkb_keymap_key_get_syms_by_level(mapa_, k, capa, 0, &simbolos) != 1 ||
        simbolos[0] != XKB_KEY_ISO_Level3_Shift) {
      continue;
    }
    const auto tecla = static_cast<std::int32_t>(k - kDesplazamientoEvdev);
    if (tecla == KEY_RIGHTALT) return tecla;
    if (hallada == 0) hallada = tecla;
  }
  return hallada;
}

MapaTeclado::~MapaTeclado() {
  xkb_keymap_unref(mapa_);
  xkb_context_unref(contexto_);
}

std::optional<Modificadores> MapaTeclado::traducir(std::uint32_t mascara) const {
  if (mascara & ignorados_) return std::nullopt;
  Modificadores m = 0;
  const std::pair<std::uint32_t, Modificadores> tabla[] = {
      {mayus_, kMayus}, {ctrl_, kCtrl}, {alt_, kAlt}, {super_, kSuper}, {altGr_, kAltGr}};
  for (const auto& [bits, modificador] : tabla) {
    if (mascara & bits) {
      m |= modificador;
      mascara &= ~bits;
    }
  }
  // Another modifier (Mod3, a fifth level): no key Tramola presses gives it.
  if (mascara != 0) return std::nullopt;
  return m;
}

std::optional<TeclaEscrita> MapaTeclado::buscar(char32_t c, std::uint32_t grupo) const {
  const xkb_keysym_t buscado = xkb_utf32_to_keysym(c);
  if (buscado == XKB_KEY_NoSymbol) return std::nullopt;
  std::optional<TeclaEscrita> mejor;
  std::optional<std::int32_t> altGr;  // looked for once a level needs it
  const xkb_keycode_t desde = std::max(xkb_keymap_min_keycode(mapa_), kDesplazamientoEvdev + 1);
  const xkb_keycode_t hasta = xkb_keymap_max_keycode(mapa_);
  for (xkb_keycode_t k = desde; k <= hasta; ++k) {
    const xkb_layout_index_t capas = xkb_keymap_num_layouts_for_key(mapa_, k);
    if (capas == 0) continue;
    const xkb_layout_index_t capa = grupo < capas ? grupo : 0;
    const xkb_level_index_t niveles = xkb_keymap_num_levels_for_key(mapa_, k, capa);
    for (xkb_level_index_t nivel = 0; nivel < niveles; ++nivel) {
      const xkb_keysym_t* simbolos = nullptr;
      const int n = xkb_keymap_key_get_syms_by_level(mapa_, k, capa, nivel, &simbolos);
      if (n != 1 || simbolos[0] != buscado) continue;
      std::array<xkb_mod_mask_t, 16> mascaras{};
      const std::size_t cuantas = xkb_keymap_key_get_mods_for_level(
          mapa_, k, capa, nivel, mascaras.data(), mascaras.size());
      for (std::size_t i = 0; i < cuantas; ++i) {
        auto m = traducir(mascaras[i]);
        if (!m) continue;
        if ((*m & kAltGr) && !altGr) altGr = teclaAltGr(capa);
        // The third level is typed on the right Alt key: elsewhere it cannot be.
        if ((*m & kAltGr) && *altGr != KEY_RIGHTALT) continue;
        TeclaEscrita t{static_cast<std::int32_t>(k - kDesplazamientoEvdev), *m};
        if (!mejor || costo(t) < costo(*mejor)) mejor = t;
      }
      break;  // the lowest level of a key is the one to press
    }
  }
  return mejor;
}

}  // namespace tramola::linux_
