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
  std::set<std::int64_t> codigos;
  std::set<unsigned long> keysyms;
  for (const auto& t : tablaTeclasX11()) {
    EXPECT_TRUE(codigos.insert(t.codigo).second) << "código " << t.codigo;
    EXPECT_TRUE(keysyms.insert(t.keysym).second) << XKeysymToString(t.keysym);
    EXPECT_EQ(teclaDeKeysym(t.keysym), t.codigo) << XKeysymToString(t.keysym);
  }
  std::set<unsigned long> multimedia;
  for (std::uint32_t tipo = 0; tipo < 64; ++tipo) {
    const unsigned long k = keysymMultimedia(tipo);
    if (k == 0) continue;
    EXPECT_TRUE(multimedia.insert(k).second) << XKeysymToString(k);
    EXPECT_EQ(multimediaDeKeysym(k), tipo) << XKeysymToString(k);
  }
}

TEST(TablasX11Test, TodaTeclaQueElMotorNombraTieneKeysym) {
  for (std::int64_t c = 0; c < 256; ++c) {
    if (esTeclaFuncion(c)) {
      EXPECT_NE(keysymDeTecla(c), 0u) << "código " << c;
    }
  }
  for (std::int64_t c : {tecla::kD, tecla::kDos, tecla::kRetorno, tecla::kBorrar, tecla::kEscape,
                         tecla::kComandoDerecho, tecla::kComandoIzquierdo, tecla::kIntro}) {
    EXPECT_NE(keysymDeTecla(c), 0u) << "código " << c;
  }
  for (std::uint32_t tipo : {0u, 1u, 2u, 3u, 7u, 16u, 17u, 18u}) {
    EXPECT_NE(keysymMultimedia(tipo), 0u) << "tipo " << tipo;
  }
  EXPECT_EQ(keysymDeTecla(tecla::kFn), 0u);
  EXPECT_EQ(keysymMultimedia(99), 0u);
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

TEST_F(TraduccionX11Test, CadaTeclaEsLaQueEscribeSuSimboloSinModificadores) {
  // Keys a US keyboard map does not have: they are found where a keyboard's map has them.
  const std::set<std::int64_t> ausentes = {tecla::kF13, tecla::kF14, tecla::kF15,
                                           tecla::kF16, tecla::kF17, tecla::kF18,
                                           tecla::kF19, tecla::kF20, tecla::kCodigoQuintaEspecial};
  for (const auto& t : tablaTeclasX11()) {
    const unsigned x = traduccion->codigoX(t.codigo);
    if (ausentes.contains(t.codigo)) continue;
    ASSERT_NE(x, 0u) << XKeysymToString(t.keysym) << " no está en el mapa";
    EXPECT_EQ(simbolo(x), XKeysymToString(t.keysym));
    EXPECT_EQ(traduccion->codigoDeX(x), t.codigo) << XKeysymToString(t.keysym);
  }
}

TEST_F(TraduccionX11Test, LasTeclasQueNombraTramola) {
  struct Caso {
    std::int64_t codigo;
    const char* simbolo;
  };
  for (const auto& c :
       {Caso{tecla::kD, "d"}, Caso{tecla::kDos, "2"}, Caso{tecla::kRetorno, "Return"},
        Caso{tecla::kIntro, "KP_Enter"}, Caso{tecla::kBorrar, "BackSpace"},
        Caso{tecla::kSuprimir, "Delete"}, Caso{tecla::kEscape, "Escape"},
        Caso{tecla::kComandoIzquierdo, "Super_L"}, Caso{tecla::kComandoDerecho, "Super_R"},
        Caso{tecla::kOpcionIzquierda, "Alt_L"}, Caso{tecla::kF1, "F1"}, Caso{tecla::kF5, "F5"},
        Caso{tecla::kF12, "F12"}, Caso{tecla::kFlechaIzquierda, "Left"},
        Caso{tecla::kFlechaArriba, "Up"}, Caso{tecla::kRePag, "Prior"},
        Caso{tecla::kCodigoCuartaEspecial, "XF86Search"}}) {
    EXPECT_EQ(simbolo(traduccion->codigoX(c.codigo)), c.simbolo) << "código " << c.codigo;
  }
}

TEST_F(TraduccionX11Test, ModificadoresYBloqueos) {
  struct Caso {
    const char* nombre;
    std::uint64_t banderas;
    unsigned estado;
  };
  for (const auto& c :
       {Caso{"⇧", kMayusculas, ShiftMask}, Caso{"⌃", kControl, ControlMask},
        Caso{"⌥ es Alt", kOpcion, Mod1Mask}, Caso{"⌘ es Super", kComando, Mod4Mask},
        Caso{"fn no tiene", kFuncion, 0}, Caso{"⌃⌥", kControl | kOpcion, ControlMask | Mod1Mask},
        Caso{"⌘⇧ con fn", kComando | kMayusculas | kFuncion, Mod4Mask | ShiftMask}}) {
    EXPECT_EQ(traduccion->estadoX(c.banderas), c.estado) << c.nombre;
    EXPECT_EQ(traduccion->banderasDeX(c.estado), c.banderas & kMascaraModificadores) << c.nombre;
  }
  // Num Lock is Mod2 on this keymap; Scroll Lock is no modifier there.
  EXPECT_EQ(traduccion->bloqueos(), static_cast<unsigned>(LockMask | Mod2Mask));
  EXPECT_EQ(traduccion->banderasDeX(LockMask | Mod2Mask | Button1Mask), 0u);
}

TEST_F(TraduccionX11Test, SigueLosCambiosDelMapa) {
  posix::BuclePosix bucle;
  Suscripcion servida = conexion->servirEn(
      bucle, [&](int fd, std::function<void()> f) { return bucle.vigilar(fd, std::move(f)); });
  ASSERT_EQ(traduccion->codigoX(tecla::kF13), 0u);

  // Another client puts F13 on a key that had nothing.
  const int libre = prueba::ponerEnTeclaLibre(servidor->nombre(), XK_F13);
  ASSERT_NE(libre, 0);

  ASSERT_TRUE(bucle.ejecutarHasta(
      [&] { return traduccion->codigoX(tecla::kF13) == static_cast<unsigned>(libre); }, 20));
  EXPECT_EQ(traduccion->codigoDeX(static_cast<unsigned>(libre)), tecla::kF13);
}

}  // namespace
}  // namespace tramola::linux_
