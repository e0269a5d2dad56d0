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

using namespace tecla;

// XF86XK_Dictate: the header builds the keysyms of newer keys with a macro that it undefines at
// its end, so they cannot be named after it.
constexpr unsigned long kXF86Dictar = 0x1008124A;

constexpr TeclaX11 kTeclas[] = {
    {kA, XK_a},
    {kS, XK_s},
    {kD, XK_d},
    {kF, XK_f},
    {kH, XK_h},
    {kG, XK_g},
    {kZ, XK_z},
    {kX, XK_x},
    {kC, XK_c},
    {kV, XK_v},
    {kB, XK_b},
    {kQ, XK_q},
    {kW, XK_w},
    {kE, XK_e},
    {kR, XK_r},
    {kY, XK_y},
    {kT, XK_t},
    {kUno, XK_1},
    {kDos, XK_2},
    {kTres, XK_3},
    {kCuatro, XK_4},
    {kSeis, XK_6},
    {kCinco, XK_5},
    {kIgual, XK_equal},
    {kNueve, XK_9},
    {kSiete, XK_7},
    {kMenos, XK_minus},
    {kOcho, XK_8},
    {kCero, XK_0},
    {kCierraCorchete, XK_bracketright},
    {kO, XK_o},
    {kU, XK_u},
    {kAbreCorchete, XK_bracketleft},
    {kI, XK_i},
    {kP, XK_p},
    {kRetorno, XK_Return},
    {kL, XK_l},
    {kJ, XK_j},
    {kApostrofo, XK_apostrophe},
    {kK, XK_k},
    {kPuntoYComa, XK_semicolon},
    {kBarraInvertida, XK_backslash},
    {kComa, XK_comma},
    {kBarra, XK_slash},
    {kN, XK_n},
    {kM, XK_m},
    {kPunto, XK_period},
    {kTabulador, XK_Tab},
    {kEspacio, XK_space},
    {kAcentoGrave, XK_grave},
    {kBorrar, XK_BackSpace},
    {kEscape, XK_Escape},
    {kComandoDerecho, XK_Super_R},
    {kComandoIzquierdo, XK_Super_L},
    {kMayusculasIzquierda, XK_Shift_L},
    {kBloqMayus, XK_Caps_Lock},
    {kOpcionIzquierda, XK_Alt_L},
    {kControlIzquierdo, XK_Control_L},
    {kMayusculasDerecha, XK_Shift_R},
    {kOpcionDerecha, XK_Alt_R},
    {kControlDerecho, XK_Control_R},
    {kF17, XK_F17},
    {kIntro, XK_KP_Enter},
    {kF18, XK_F18},
    {kF19, XK_F19},
    {kF20, XK_F20},
    {kF5, XK_F5},
    {kF6, XK_F6},
    {kF7, XK_F7},
    {kF3, XK_F3},
    {kF8, XK_F8},
    {kF9, XK_F9},
    {kF11, XK_F11},
    {kF13, XK_F13},
    {kF16, XK_F16},
    {kF14, XK_F14},
    {kF10, XK_F10},
    {kF12, XK_F12},
    {kF15, XK_F15},
    {kAyuda, XK_Help},
    {kInicio, XK_Home},
    {kRePag, XK_Prior},
    {kSuprimir, XK_Delete},
    {kF4, XK_F4},
    {kFin, XK_End},
    {kF2, XK_F2},
    {kAvPag, XK_Next},
    {kF1, XK_F1},
    {kFlechaIzquierda, XK_Left},
    {kFlechaDerecha, XK_Right},
    {kFlechaAbajo, XK_Down},
    {kFlechaArriba, XK_Up},
    // The top-row keys of keyboards that send their own codes, as Linux names them.
    {kCodigoTerceraEspecial, XF86XK_LaunchA},
    {kCodigoCuartaAlternativo, XF86XK_LaunchB},
    {kCodigoCuartaEspecial, XF86XK_Search},
    {kCodigoQuintaEspecial, kXF86Dictar},
};

struct MultimediaX11 {
  std::uint32_t tipo;
  unsigned long keysym;
};

constexpr MultimediaX11 kMultimedia[] = {
    {tecla_multimedia::kSubirVolumen, XF86XK_AudioRaiseVolume},
    {tecla_multimedia::kBajarVolumen, XF86XK_AudioLowerVolume},
    {tecla_multimedia::kSubirBrillo, XF86XK_MonBrightnessUp},
    {tecla_multimedia::kBajarBrillo, XF86XK_MonBrightnessDown},
    {tecla_multimedia::kSilencio, XF86XK_AudioMute},
    {tecla_multimedia::kExpulsar, XF86XK_Eject},
    {tecla_multimedia::kReproducirPausar, XF86XK_AudioPlay},
    {tecla_multimedia::kSiguiente, XF86XK_AudioNext},
    {tecla_multimedia::kAnterior, XF86XK_AudioPrev},
    {tecla_multimedia::kAdelantar, XF86XK_AudioForward},
    {tecla_multimedia::kRetroceder, XF86XK_AudioRewind},
    {tecla_multimedia::kSubirLuzTeclado, XF86XK_KbdBrightnessUp},
    {tecla_multimedia::kBajarLuzTeclado, XF86XK_KbdBrightnessDown},
    {tecla_multimedia::kLuzTeclado, XF86XK_KbdLightOnOff},
};

unsigned bitMasBajo(unsigned bits) {
  return bits & (~bits + 1);
}

}  // namespace

std::span<const TeclaX11> tablaTeclasX11() {
  return kTeclas;
}

unsigned long keysymDeTecla(std::int64_t codigo) {
  for (const auto& t : kTeclas) {
    if (t.codigo == codigo) return t.keysym;
  }
  return 0;
}

std::optional<std::int64_t> teclaDeKeysym(unsigned long keysym) {
  if (keysym == NoSymbol) return std::nullopt;
  for (const auto& t : kTeclas) {
    if (t.keysym == keysym) return t.codigo;
  }
  return std::nullopt;
}

unsigned long keysymMultimedia(std::uint32_t tipo) {
  for (const auto& m : kMultimedia) {
    if (m.tipo == tipo) return m.keysym;
  }
  return 0;
}

std::optional<std::uint32_t> multimediaDeKeysym(unsigned long keysym) {
  for (const auto& m : kMultimedia) {
    if (m.keysym == keysym) return m.tipo;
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
  codigosDeX_.assign(static_cast<std::size_t>(ultimo) + 1, -1);
  codigosX_.clear();
  for (const auto& t : kTeclas) {
    const KeyCode k = XKeysymToKeycode(dpy, t.keysym);
    codigosX_.push_back(k);
    if (k != 0 && codigosDeX_[k] < 0) codigosDeX_[k] = t.codigo;
  }
  // A keysym on several keys (a second Super key …): each of them is that key.
  for (int k = primero; k <= ultimo; ++k) {
    if (codigosDeX_[k] >= 0) continue;
    if (auto c = teclaDeKeysym(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(k), 0, 0))) {
      codigosDeX_[k] = *c;
    }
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

unsigned TraduccionX11::codigoX(std::int64_t codigo) const {
  for (std::size_t i = 0; i < std::size(kTeclas); ++i) {
    if (kTeclas[i].codigo == codigo) return codigosX_[i];
  }
  return 0;
}

std::optional<std::int64_t> TraduccionX11::codigoDeX(unsigned codigoX) const {
  if (codigoX >= codigosDeX_.size() || codigosDeX_[codigoX] < 0) return std::nullopt;
  return codigosDeX_[codigoX];
}

unsigned TraduccionX11::estadoX(std::uint64_t banderas) const {
  unsigned e = 0;
  if (banderas & kMayusculas) e |= ShiftMask;
  if (banderas & kControl) e |= ControlMask;
  if (banderas & kOpcion) e |= bitMasBajo(alt_);
  if (banderas & kComando) e |= bitMasBajo(super_);
  return e;
}

std::uint64_t TraduccionX11::banderasDeX(unsigned estadoX) const {
  std::uint64_t b = 0;
  if (estadoX & ShiftMask) b |= kMayusculas;
  if (estadoX & ControlMask) b |= kControl;
  if (estadoX & alt_) b |= kOpcion;
  if (estadoX & super_) b |= kComando;
  return b;
}

}  // namespace tramola::linux_
