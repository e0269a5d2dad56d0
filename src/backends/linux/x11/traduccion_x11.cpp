#include "backends/linux/x11/traduccion_x11.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <iterator>

#include "backends/linux/x11/conexion_x11.h"
#include "platform/teclado.h"

namespace tramola::linux_ {
namespace {

// XF86XK_Dictate: the header builds the keysyms of newer keys with a macro that it undefines at
// its end, so they cannot be named after it.
constexpr unsigned long kXF86Dictar = 0x1008124A;

constexpr TeclaX11 kTeclas[] = {
    {KEY_A, XK_a},
    {KEY_S, XK_s},
    {KEY_D, XK_d},
    {KEY_F, XK_f},
    {KEY_H, XK_h},
    {KEY_G, XK_g},
    {KEY_Z, XK_z},
    {KEY_X, XK_x},
    {KEY_C, XK_c},
    {KEY_V, XK_v},
    {KEY_B, XK_b},
    {KEY_Q, XK_q},
    {KEY_W, XK_w},
    {KEY_E, XK_e},
    {KEY_R, XK_r},
    {KEY_Y, XK_y},
    {KEY_T, XK_t},
    {KEY_1, XK_1},
    {KEY_2, XK_2},
    {KEY_3, XK_3},
    {KEY_4, XK_4},
    {KEY_6, XK_6},
    {KEY_5, XK_5},
    {KEY_EQUAL, XK_equal},
    {KEY_9, XK_9},
    {KEY_7, XK_7},
    {KEY_MINUS, XK_minus},
    {KEY_8, XK_8},
    {KEY_0, XK_0},
    {KEY_RIGHTBRACE, XK_bracketright},
    {KEY_O, XK_o},
    {KEY_U, XK_u},
    {KEY_LEFTBRACE, XK_bracketleft},
    {KEY_I, XK_i},
    {KEY_P, XK_p},
    {KEY_ENTER, XK_Return},
    {KEY_L, XK_l},
    {KEY_J, XK_j},
    {KEY_APOSTROPHE, XK_apostrophe},
    {KEY_K, XK_k},
    {KEY_SEMICOLON, XK_semicolon},
    {KEY_BACKSLASH, XK_backslash},
    {KEY_COMMA, XK_comma},
    {KEY_SLASH, XK_slash},
    {KEY_N, XK_n},
    {KEY_M, XK_m},
    {KEY_DOT, XK_period},
    {KEY_TAB, XK_Tab},
    {KEY_SPACE, XK_space},
    {KEY_GRAVE, XK_grave},
    {KEY_BACKSPACE, XK_BackSpace},
    {KEY_ESC, XK_Escape},
    {KEY_RIGHTMETA, XK_Super_R},
    {KEY_LEFTMETA, XK_Super_L},
    {KEY_LEFTSHIFT, XK_Shift_L},
    {KEY_CAPSLOCK, XK_Caps_Lock},
    {KEY_LEFTALT, XK_Alt_L},
    {KEY_LEFTCTRL, XK_Control_L},
    {KEY_RIGHTSHIFT, XK_Shift_R},
    {KEY_RIGHTALT, XK_Alt_R},
    {KEY_RIGHTCTRL, XK_Control_R},
    {KEY_KPENTER, XK_KP_Enter},
    {KEY_F1, XK_F1},
    {KEY_F2, XK_F2},
    {KEY_F3, XK_F3},
    {KEY_F4, XK_F4},
    {KEY_F5, XK_F5},
    {KEY_F6, XK_F6},
    {KEY_F7, XK_F7},
    {KEY_F8, XK_F8},
    {KEY_F9, XK_F9},
    {KEY_F10, XK_F10},
    {KEY_F11, XK_F11},
    {KEY_F12, XK_F12},
    {KEY_F13, XK_F13},
    {KEY_F14, XK_F14},
    {KEY_F15, XK_F15},
    {KEY_F16, XK_F16},
    {KEY_F17, XK_F17},
    {KEY_F18, XK_F18},
    {KEY_F19, XK_F19},
    {KEY_F20, XK_F20},
    {KEY_HELP, XK_Help},
    {KEY_HOME, XK_Home},
    {KEY_PAGEUP, XK_Prior},
    {KEY_DELETE, XK_Delete},
    {KEY_END, XK_End},
    {KEY_PAGEDOWN, XK_Next},
    {KEY_LEFT, XK_Left},
    {KEY_RIGHT, XK_Right},
    {KEY_DOWN, XK_Down},
    {KEY_UP, XK_Up},
    // The top-row keys of keyboards that send their own codes, as X's evdev keymap names them.
    {KEY_SCALE, XF86XK_LaunchA},
    {KEY_ALL_APPLICATIONS, XF86XK_LaunchB},
    {KEY_SEARCH, XF86XK_Search},
    {KEY_DICTATE, kXF86Dictar},
    // The media keys, as desktops bind them.
    {KEY_VOLUMEUP, XF86XK_AudioRaiseVolume},
    {KEY_VOLUMEDOWN, XF86XK_AudioLowerVolume},
    {KEY_BRIGHTNESSUP, XF86XK_MonBrightnessUp},
    {KEY_BRIGHTNESSDOWN, XF86XK_MonBrightnessDown},
    {KEY_MUTE, XF86XK_AudioMute},
    {KEY_EJECTCD, XF86XK_Eject},
    {KEY_PLAYPAUSE, XF86XK_AudioPlay},
    {KEY_NEXTSONG, XF86XK_AudioNext},
    {KEY_PREVIOUSSONG, XF86XK_AudioPrev},
    {KEY_FASTFORWARD, XF86XK_AudioForward},
    {KEY_REWIND, XF86XK_AudioRewind},
    {KEY_KBDILLUMUP, XF86XK_KbdBrightnessUp},
    {KEY_KBDILLUMDOWN, XF86XK_KbdBrightnessDown},
    {KEY_KBDILLUMTOGGLE, XF86XK_KbdLightOnOff},
};

// X keycodes of an evdev keymap: the kernel's code plus this.
constexpr int kDesplazamientoEvdev = 8;

bool tieneFila(std::int32_t tecla) {
  for (const auto& t : kTeclas) {
    if (t.tecla == tecla) return true;
  }
  return false;
}

unsigned bitMasBajo(unsigned bits) {
  return bits & (~bits + 1);
}

}  // namespace

std::span<const TeclaX11> tablaTeclasX11() {
  return kTeclas;
}

unsigned long keysymDeTecla(std::int32_t tecla) {
  for (const auto& t : kTeclas) {
    if (t.tecla == tecla) return t.keysym;
  }
  return 0;
}

std::optional<std::int32_t> teclaDeKeysym(unsigned long keysym) {
  if (keysym == NoSymbol) return std::nullopt;
  for (const auto& t : kTeclas) {
    if (t.keysym == keysym) return t.tecla;
  }
  return std::nullopt;
}

unsigned botonX(std::int64_t boton) {
  switch (boton) {
    case 0:
      return Button1;
    case 1:
      return Button3;
    case 2:
      return Button2;
    default:
      // Past the four of the wheel.
      return boton > 2 && boton < 32 ? static_cast<unsigned>(boton) + 5 : 0;
  }
}

double tiempoDeX(unsigned long tiempoX, double ahora) {
  constexpr std::uint64_t kCreibleHasta = 60'000;  // ms
  const auto ahoraMs = static_cast<std::uint64_t>(ahora * 1000.0);
  // Unsigned: a count that wrapped between the event and now still subtracts right.
  const std::uint32_t antes =
      static_cast<std::uint32_t>(ahoraMs) - static_cast<std::uint32_t>(tiempoX);
  if (antes > kCreibleHasta) return ahora;
  // On whole milliseconds, as the server counts: two events of one millisecond get one time.
  return static_cast<double>(ahoraMs - antes) / 1000.0;
}

TraduccionX11::TraduccionX11(ConexionX11& conexion) : conexion_(conexion) {
  leer();
  mapeo_ = conexion_.alEvento(MappingNotify, [this](const XEvent&) { leer(); });
  if (auto xkb = conexion_.extension("XKEYBOARD")) {
    xkb_ = conexion_.alEvento(xkb->primerEvento, [this](const XEvent& e) {
      const int tipo = reinterpret_cast<const XkbEvent&>(e).any.xkb_type;
      if (tipo == XkbMapNotify || tipo == XkbNewKeyboardNotify) leer();
    });
  }
}

void TraduccionX11::leer() {
  Display* dpy = conexion_.pantalla();
  int primero = 0, ultimo = 0;
  XDisplayKeycodes(dpy, &primero, &ultimo);
  teclasDeX_.assign(static_cast<std::size_t>(ultimo) + 1, -1);
  codigosX_.clear();
  for (const auto& t : kTeclas) {
    const KeyCode k = XKeysymToKeycode(dpy, t.keysym);
    codigosX_.push_back(k);
    if (k != 0 && teclasDeX_[k] < 0) teclasDeX_[k] = t.tecla;
  }
  for (int k = primero; k <= ultimo; ++k) {
    if (teclasDeX_[k] >= 0) continue;
    // A keysym on several keys (a second Super key …): each of them is that key.
    if (auto t = teclaDeKeysym(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(k), 0, 0))) {
      teclasDeX_[k] = *t;
      continue;
    }
    // Any other key is its kernel code, unless that code is a key of the table that the keymap
    // put elsewhere (or nowhere): this key does not type what that one means.
    const std::int32_t tecla = k - kDesplazamientoEvdev;
    if (tecla > 0 && !tieneFila(tecla)) teclasDeX_[k] = tecla;
  }

  unsigned alt = 0, super = 0, numLock = 0, scrollLock = 0;
  if (XModifierKeymap* m = XGetModifierMapping(dpy)) {
    for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod) {
      for (int i = 0; i < m->max_keypermod; ++i) {
        const KeyCode k = m->modifiermap[mod * m->max_keypermod + i];
        if (k == 0) continue;
        const unsigned bit = 1u << mod;
        switch (XkbKeycodeToKeysym(dpy, k, 0, 0)) {
          case XK_Alt_L:
          case XK_Alt_R:
            alt |= bit;
            break;
          case XK_Super_L:
          case XK_Super_R:
            super |= bit;
            break;
          case XK_Num_Lock:
            numLock |= bit;
            break;
          case XK_Scroll_Lock:
            scrollLock |= bit;
            break;
          default:
            break;
        }
      }
    }
    XFreeModifiermap(m);
  }
  // A keymap without them keeps the usual places, where desktops look for them anyway.
  alt_ = alt ? alt : Mod1Mask;
  super_ = super ? super : Mod4Mask;
  bloqueos_ = LockMask | numLock | scrollLock;
}

unsigned TraduccionX11::codigoX(std::int32_t tecla) const {
  for (std::size_t i = 0; i < std::size(kTeclas); ++i) {
    if (kTeclas[i].tecla == tecla) return codigosX_[i];
  }
  const auto k = static_cast<std::int64_t>(tecla) + kDesplazamientoEvdev;
  if (k <= 0 || static_cast<std::size_t>(k) >= teclasDeX_.size()) return 0;
  return teclasDeX_[static_cast<std::size_t>(k)] == tecla ? static_cast<unsigned>(k) : 0;
}

std::optional<std::int32_t> TraduccionX11::teclaDeX(unsigned codigoX) const {
  if (codigoX >= teclasDeX_.size() || teclasDeX_[codigoX] < 0) return std::nullopt;
  return teclasDeX_[codigoX];
}

unsigned TraduccionX11::estadoX(Modificadores modificadores) const {
  unsigned e = 0;
  if (modificadores & kMayus) e |= ShiftMask;
  if (modificadores & kCtrl) e |= ControlMask;
  if (modificadores & kAlt) e |= bitMasBajo(alt_);
  if (modificadores & kSuper) e |= bitMasBajo(super_);
  return e;
}

Modificadores TraduccionX11::modificadoresDeX(unsigned estadoX) const {
  Modificadores m = 0;
  if (estadoX & ShiftMask) m |= kMayus;
  if (estadoX & ControlMask) m |= kCtrl;
  if (estadoX & alt_) m |= kAlt;
  if (estadoX & super_) m |= kSuper;
  return m;
}

}  // namespace tramola::linux_
