#include "backends/linux/x11/traduccion_x11.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <set>
#include <string>

#include "backends/linux/conexion_prueba.h"
#include "backends/posix/bucle_posix.h"
#include "engine/teclas.h"

namespace tramola::linux_ {
namespace {

TEST(TablasX11Test, NingunCodigoNiKeysymDosVeces) {
  std::set<std::int32_t> teclas;
  std::set<unsigned long> keysyms;
  for (const auto& t : tablaTeclasX11()) {
    EXPECT_TRUE(teclas.insert(t.tecla).second) << "tecla " << t.tecla;
    EXPECT_TRUE(keysyms.insert(t.keysym).second) << XKeysymToString(t.keysym);
    EXPECT_EQ(teclaDeKeysym(t.keysym), t.tecla) << XKeysymToString(t.keysym);
  }
}

TEST(TablasX11Test, TodaTeclaQueElMotorNombraTieneKeysym) {
  for (std::int32_t t = 0; t <= KEY_MAX; ++t) {
    if (esTeclaFuncion(t)) {
      EXPECT_NE(keysymDeTecla(t), 0u) << "tecla " << t;
    }
  }
  for (std::int32_t t :
       {KEY_D, KEY_2, KEY_ENTER, KEY_BACKSPACE, KEY_ESC, KEY_RIGHTMETA, KEY_LEFTMETA, KEY_KPENTER,
        KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_BRIGHTNESSUP, KEY_BRIGHTNESSDOWN, KEY_MUTE, KEY_PLAYPAUSE,
        KEY_NEXTSONG, KEY_PREVIOUSSONG}) {
    EXPECT_NE(keysymDeTecla(t), 0u) << "tecla " << t;
  }
  EXPECT_EQ(keysymDeTecla(KEY_FN), 0u);
  EXPECT_EQ(keysymDeTecla(-1), 0u);
}

// An X server's time is milliseconds on CLOCK_MONOTONIC, in 32 bits.
TEST(TablasX11Test, ElTiempoDeUnEventoDeX) {
  struct Caso {
    const char* nombre;
    unsigned long tiempoX;
    double ahora;
    double tiempo;
  };
  const double dia = 86400;
  const double vuelta = 4294967.296;  // 2^32 ms
  for (const auto& c : {
           Caso{"hace 0,2 s", 999'800, 1000.0, 999.8},
           Caso{"ahora mismo", 1'000'000, 1000.0, 1000.0},
           Caso{"la cuenta dio la vuelta entre el evento y ahora", 4'294'967'000, vuelta + 0.5,
                vuelta - 0.296},
           Caso{"a 60 días, pasada una vuelta", 889'032'504, 60 * dia, 60 * dia - 0.2},
           Caso{"de otro reloj: más de un minuto atrás", 5'000, 1000.0, 1000.0},
           Caso{"de otro reloj: en el futuro", 1'002'000, 1000.0, 1000.0},
       }) {
    EXPECT_NEAR(tiempoDeX(c.tiempoX, c.ahora), c.tiempo, 1e-6) << c.nombre;
  }
}

TEST(TablasX11Test, BotonesDeX) {
  struct Caso {
    const char* nombre;
    std::int64_t boton;
    unsigned x;
  };
  for (const auto& c : {Caso{"izquierdo", 0, 1}, Caso{"derecho", 1, 3}, Caso{"central", 2, 2},
                        Caso{"el cuarto, pasada la rueda", 3, 8}, Caso{"el último", 31, 36},
                        Caso{"más de los que X tiene", 32, 0}, Caso{"negativo", -1, 0}}) {
    EXPECT_EQ(botonX(c.boton), c.x) << c.nombre;
  }
}

// The translation over the keymap of a server of its own (Xvfb's default: a US keyboard).
class TraduccionX11Test : public prueba::ConexionPrueba {
 protected:
  void SetUp() override {
    ConexionPrueba::SetUp();
    if (preparada()) traduccion.emplace(*conexion);
  }

  // What the key types without modifiers.
  std::string simbolo(unsigned codigoX) {
    const char* s = XKeysymToString(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(codigoX), 0, 0));
    return s ? s : "";
  }

  std::optional<TraduccionX11> traduccion;
};

// Xvfb's keymap is an evdev one, as every Xorg with evdev or libinput: there each key of the
// table is its kernel code + 8, and so is every other key.
TEST_F(TraduccionX11Test, CadaTeclaEsLaQueEscribeSuSimboloYSuCodigoMasOcho) {
  // Keys a US keyboard map does not have: they are found where a keyboard's map has them.
  const std::set<std::int32_t> ausentes = {KEY_F13, KEY_F14, KEY_F15, KEY_F16,    KEY_F17,
                                           KEY_F18, KEY_F19, KEY_F20, KEY_DICTATE};
  for (const auto& t : tablaTeclasX11()) {
    const unsigned x = traduccion->codigoX(t.tecla);
    if (ausentes.contains(t.tecla)) continue;
    ASSERT_NE(x, 0u) << XKeysymToString(t.keysym) << " no está en el mapa";
    EXPECT_EQ(simbolo(x), XKeysymToString(t.keysym));
    EXPECT_EQ(x, static_cast<unsigned>(t.tecla) + 8) << XKeysymToString(t.keysym);
    EXPECT_EQ(traduccion->teclaDeX(x), t.tecla) << XKeysymToString(t.keysym);
  }
  // Keys whose meaning Tramola does not read by keysym: their kernel code all the same.
  for (std::int32_t t : {KEY_INSERT, KEY_SYSRQ, KEY_KP5, KEY_102ND}) {
    EXPECT_EQ(traduccion->codigoX(t), static_cast<unsigned>(t) + 8) << t;
    EXPECT_EQ(traduccion->teclaDeX(static_cast<unsigned>(t) + 8), t) << t;
  }
  // A key of the table that the keymap lacks is none, not the keycode it would have.
  EXPECT_EQ(traduccion->teclaDeX(KEY_F13 + 8), std::nullopt);
  EXPECT_EQ(traduccion->teclaDeX(0), std::nullopt);
}

TEST_F(TraduccionX11Test, LasTeclasQueNombraTramola) {
  struct Caso {
    std::int32_t tecla;
    const char* simbolo;
  };
  for (const auto& c : {Caso{KEY_D, "d"},
                        Caso{KEY_2, "2"},
                        Caso{KEY_ENTER, "Return"},
                        Caso{KEY_KPENTER, "KP_Enter"},
                        Caso{KEY_BACKSPACE, "BackSpace"},
                        Caso{KEY_DELETE, "Delete"},
                        Caso{KEY_ESC, "Escape"},
                        Caso{KEY_LEFTMETA, "Super_L"},
                        Caso{KEY_RIGHTMETA, "Super_R"},
                        Caso{KEY_LEFTALT, "Alt_L"},
                        Caso{KEY_F1, "F1"},
                        Caso{KEY_F5, "F5"},
                        Caso{KEY_F12, "F12"},
                        Caso{KEY_LEFT, "Left"},
                        Caso{KEY_UP, "Up"},
                        Caso{KEY_PAGEUP, "Prior"},
                        Caso{KEY_SEARCH, "XF86Search"},
                        Caso{KEY_VOLUMEUP, "XF86AudioRaiseVolume"},
                        Caso{KEY_PLAYPAUSE, "XF86AudioPlay"},
                        Caso{KEY_BRIGHTNESSDOWN, "XF86MonBrightnessDown"}}) {
    EXPECT_EQ(simbolo(traduccion->codigoX(c.tecla)), c.simbolo) << "tecla " << c.tecla;
  }
}

TEST_F(TraduccionX11Test, ModificadoresYBloqueos) {
  struct Caso {
    const char* nombre;
    Modificadores modificadores;
    unsigned estado;
  };
  for (const auto& c :
       {Caso{"⇧", kMayus, ShiftMask}, Caso{"⌃", kCtrl, ControlMask}, Caso{"Alt", kAlt, Mod1Mask},
        Caso{"Super", kSuper, Mod4Mask}, Caso{"Fn no tiene", kFn, 0},
        Caso{"⌃Alt", kCtrl | kAlt, ControlMask | Mod1Mask},
        Caso{"Super⇧ con Fn", kSuper | kMayus | kFn, Mod4Mask | ShiftMask}}) {
    EXPECT_EQ(traduccion->estadoX(c.modificadores), c.estado) << c.nombre;
    EXPECT_EQ(traduccion->modificadoresDeX(c.estado), c.modificadores & kModificadoresBase)
        << c.nombre;
  }
  // Num Lock is Mod2 on this keymap; Scroll Lock is no modifier there.
  EXPECT_EQ(traduccion->bloqueos(), static_cast<unsigned>(LockMask | Mod2Mask));
  EXPECT_EQ(traduccion->modificadoresDeX(LockMask | Mod2Mask | Button1Mask), 0u);
}

// A keysym put on a key that had nothing (another client's doing) is that key from then on:
// what a key means is its keysym.
TEST_F(TraduccionX11Test, SigueLosCambiosDelMapa) {
  posix::BuclePosix bucle;
  Suscripcion servida = conexion->servirEn(
      bucle, [&](int fd, std::function<void()> f) { return bucle.vigilar(fd, std::move(f)); });
  ASSERT_EQ(traduccion->codigoX(KEY_F13), 0u);

  const int libre = prueba::ponerEnTeclaLibre(servidor->nombre(), XK_F13);
  ASSERT_NE(libre, 0);

  ASSERT_TRUE(bucle.ejecutarHasta(
      [&] { return traduccion->codigoX(KEY_F13) == static_cast<unsigned>(libre); }, 20));
  EXPECT_EQ(traduccion->teclaDeX(static_cast<unsigned>(libre)), KEY_F13);
}

}  // namespace
}  // namespace tramola::linux_
