#include "entrada/conmutador_entrada.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tramola::entrada {
namespace {

namespace pe = protocolo_entrada;

// A connected application and a grabbed keyboard, with what went out written compactly: "+30"
// a press of KEY_A on the virtual keyboard, "-30" its release, "p+274" on the virtual pointer;
// messages as "pedido 3 8" (key, modifiers), "vencido", "registro"; the modifier news (oido)
// are left out but where a test asks for them.
class Conmutacion : public ::testing::Test {
 protected:
  void SetUp() override {
    c.conectar(ahora);
    // Fn+F4 can never come from a Linux keyboard: it must not stand for F4.
    c.mensaje(fijar({{KEY_2, kSuper}, {KEY_F3, 0}, {KEY_D, kCtrl | kAlt}, {KEY_F4, kFn}}), ahora);
  }

  static pe::Mensaje leido(const std::vector<std::uint8_t>& b) {
    std::string error;
    return pe::leer(b, error).value();
  }
  static pe::Mensaje fijar(std::vector<pe::Combinacion> teclas) {
    return leido(pe::fijarTeclas(1, teclas));
  }

  void tecla(std::uint16_t k, int valor, std::uint32_t dispositivo = 1) {
    c.evento({EV_KEY, k, valor, ahora, dispositivo}, ahora);
  }
  void pulsar(std::uint16_t k, std::uint32_t dispositivo = 1) { tecla(k, 1, dispositivo); }
  void soltar(std::uint16_t k, std::uint32_t dispositivo = 1) { tecla(k, 0, dispositivo); }
  void tocar(std::uint16_t k) {
    pulsar(k);
    soltar(k);
  }
  void avanzar(double segundos) {
    ahora += segundos;
    c.tiempo(ahora);
  }
  void decir(const std::vector<std::uint8_t>& mensaje) { c.mensaje(leido(mensaje), ahora); }

  std::string emitido() {
    std::string s;
    for (const auto& e : c.salidas().eventos) {
      if (!s.empty()) s += ' ';
      if (e.puntero) s += 'p';
      s += e.valor ? '+' : '-';
      s += std::to_string(e.codigo);
    }
    c.salidas().eventos.clear();
    return s;
  }
  std::vector<std::string> mensajes(bool conOido = false) {
    std::vector<std::string> v;
    for (const auto& b : c.salidas().mensajes) {
      const pe::Mensaje m = leido(b);
      switch (m.tipo) {
        case pe::Tipo::pedido:
          v.push_back((m.pedido.repeticion ? "repite " : "pedido ") +
                      std::to_string(m.pedido.tecla) + " " +
                      std::to_string(m.pedido.modificadores));
          ids.push_back(m.pedido.id);
          break;
        case pe::Tipo::vencido:
          v.push_back("vencido");
          break;
        case pe::Tipo::oido:
          if (conOido) {
            v.push_back("oido " + std::to_string(m.oido.tecla) + " " +
                        std::to_string(m.oido.abajo) + " " + std::to_string(m.oido.modificadores));
          }
          break;
        default:
          v.push_back("registro");
      }
    }
    c.salidas().mensajes.clear();
    return v;
  }
  using Lista = std::vector<std::string>;

  Conmutador c;
  double ahora = 100;
  std::vector<std::uint64_t> ids;  // of the pedidos read by mensajes(), in order
};

TEST_F(Conmutacion, SinAplicacionTodoPasaYNadaSeAgarra) {
  Conmutador solo;
  EXPECT_FALSE(solo.agarrar());
  solo.evento({EV_KEY, KEY_2, 1, 1, 1}, 1);
  solo.evento({EV_KEY, KEY_2, 0, 1, 1}, 1);
  EXPECT_EQ(solo.salidas().eventos, (std::vector<Emision>{{false, KEY_2, 1}, {false, KEY_2, 0}}));
  EXPECT_TRUE(solo.salidas().mensajes.empty());
}

TEST_F(Conmutacion, UnaTeclaComunPasaEnSeguidaYEnOrden) {
  EXPECT_TRUE(c.agarrar());
  pulsar(KEY_LEFTSHIFT);
  tocar(KEY_A);
  pulsar(KEY_B);
  tecla(KEY_B, 2);  // the keyboard's repeat: the virtual keyboard repeats by itself
  soltar(KEY_B);
  soltar(KEY_LEFTSHIFT);
  // 2 without Super is not Super+2, F4 is not Fn+F4.
  tocar(KEY_2);
  tocar(KEY_F4);
  EXPECT_EQ(emitido(), "+42 +30 -30 +48 -48 -42 +3 -3 +62 -62");
  EXPECT_EQ(mensajes(true), (Lista{"oido 42 1 1", "oido 0 1 1", "oido 0 1 1", "oido 42 0 0",
                                   "oido 0 1 0", "oido 0 1 0"}));
}

TEST_F(Conmutacion, LaTeclaDeInteresEsperaSuVeredictoYSoloRetieneLasQueVienenDetras) {
  struct Caso {
    bool tragar;
    const char* despues;
  } casos[] = {{true, "+30 -30 -125"}, {false, "+3 +30 -30 -3 -125"}};
  for (const auto& caso : casos) {
    Conmutador nuevo;
    std::swap(c, nuevo);
    SetUp();
    pulsar(KEY_LEFTMETA);
    pulsar(KEY_2);
    tocar(KEY_A);
    soltar(KEY_2);
    soltar(KEY_LEFTMETA);
    EXPECT_EQ(emitido(), "+125") << caso.tragar;
    ASSERT_EQ(mensajes(), (Lista{"pedido 3 8"}));
    EXPECT_EQ(c.retenidos(), 5u);
    decir(pe::veredicto(ids.back(), caso.tragar));
    EXPECT_EQ(emitido(), caso.despues) << caso.tragar;
    EXPECT_EQ(c.retenidos(), 0u);
  }
}

TEST_F(Conmutacion, AlPlazoLaTeclaPasaSeAvisaYNoSePreguntaMasHastaQueLaAplicacionHable) {
  pulsar(KEY_F3);
  tocar(KEY_A);
  ASSERT_EQ(mensajes(), (Lista{"pedido 61 0"}));
  ASSERT_TRUE(c.proximoLimite());
  EXPECT_DOUBLE_EQ(*c.proximoLimite(), ahora + 0.3);
  avanzar(0.29);
  EXPECT_EQ(emitido(), "");
  avanzar(0.011);
  EXPECT_EQ(emitido(), "+61 +30 -30");
  EXPECT_EQ(mensajes(), (Lista{"vencido"}));
  EXPECT_EQ(c.salidas().registros.size(), 1u);
  soltar(KEY_F3);
  // The application is slow: its next key of interest passes without asking.
  tocar(KEY_F3);
  EXPECT_EQ(emitido(), "-61 +61 -61");
  EXPECT_EQ(mensajes(), Lista{});
  // Its late answer shows it alive: it is asked again, and an answer for a press already gone
  // changes nothing.
  decir(pe::veredicto(ids.front(), true));
  pulsar(KEY_F3);
  EXPECT_EQ(mensajes(), (Lista{"pedido 61 0"}));
  EXPECT_EQ(emitido(), "");
}

TEST_F(Conmutacion,
       CadaPendienteRetieneSoloLoQueVinoDespuesYLasRespuestasPuedenLlegarDesordenadas) {
  pulsar(KEY_F3);  // P1
  tocar(KEY_A);
  soltar(KEY_F3);
  pulsar(KEY_LEFTCTRL);
  pulsar(KEY_LEFTALT);
  pulsar(KEY_D);  // P2
  soltar(KEY_D);
  tocar(KEY_B);
  ASSERT_EQ(mensajes(), (Lista{"pedido 61 0", "pedido 32 6"}));
  decir(pe::veredicto(ids[1], true));
  EXPECT_EQ(emitido(), "");
  avanzar(0.1);
  decir(pe::veredicto(ids[0], false));
  EXPECT_EQ(emitido(), "+61 +30 -30 -61 +29 +56 +48 -48");
  soltar(KEY_LEFTALT);
  soltar(KEY_LEFTCTRL);
  EXPECT_EQ(emitido(), "-56 -29");
  // Each press waits at most the deadline from its own arrival.
  pulsar(KEY_F3);
  avanzar(0.2);
  pulsar(KEY_F3, 2);
  tocar(KEY_C);
  mensajes();
  decir(pe::veredicto(ids[2], true));
  avanzar(0.1);
  EXPECT_EQ(emitido(), "");
  avanzar(0.2);
  EXPECT_EQ(emitido(), "+61 +46 -46");
  EXPECT_EQ(mensajes(), (Lista{"vencido"}));
}

TEST_F(Conmutacion, LaRepeticionDeUnaTeclaTragadaSeCuentaYNoSale) {
  pulsar(KEY_F3);
  mensajes();
  decir(pe::veredicto(ids.back(), true));
  tecla(KEY_F3, 2);
  tecla(KEY_F3, 2);
  soltar(KEY_F3);
  EXPECT_EQ(emitido(), "");
  EXPECT_EQ(mensajes(), (Lista{"repite 61 0", "repite 61 0"}));
  // A verdict on a repeat holds nothing and decides nothing.
  decir(pe::veredicto(ids.back(), false));
  EXPECT_EQ(emitido(), "");
}

TEST_F(Conmutacion, ElAcordeDePanicoSueltaTodoAunqueLaAplicacionNoConteste) {
  pulsar(KEY_F3, 2);  // waits for an application that is stopped
  pulsar(KEY_LEFTSHIFT);
  pulsar(KEY_BACKSPACE);
  pulsar(KEY_ESC);
  EXPECT_EQ(emitido(), "");
  pulsar(KEY_ENTER);
  EXPECT_FALSE(c.agarrar());
  EXPECT_TRUE(c.panico());
  // What was held goes out, then everything is let up; Enter, which completed the chord, not.
  EXPECT_EQ(emitido(), "+61 +42 +14 +1 -1 -14 -42 -61");
  EXPECT_EQ(mensajes(), (Lista{"pedido 61 0", "registro"}));
  EXPECT_FALSE(c.proximoLimite());
  // Until the application connects again, every key passes and none is asked.
  pulsar(KEY_F3);
  EXPECT_EQ(emitido(), "+61");
  EXPECT_EQ(mensajes(), Lista{});
  c.desconectar(ahora);
  c.conectar(ahora);
  EXPECT_FALSE(c.panico());
  decir(pe::fijarTeclas(2, std::vector<pe::Combinacion>{{KEY_F3, 0}}));
  EXPECT_TRUE(c.agarrar());
}

// The keyboards are held only while there is something to decide: an application that only
// posts through the virtual devices holds none.
TEST(ConmutadorAgarre, SoloMientrasHayAlgoQueDecidir) {
  struct Paso {
    const char* que;
    std::vector<std::uint8_t> mensaje;  // none: only connected
    bool agarrar;
  };
  const std::vector<Paso> pasos = {
      {"conectada sin teclas", {}, false},
      {"con teclas", pe::fijarTeclas(1, std::vector<pe::Combinacion>{{KEY_F3, 0}}), true},
      {"una salida no cambia nada", pe::emitir(std::vector<pe::Pulso>{{BTN_MIDDLE, 1}}), true},
      {"sin teclas otra vez", pe::fijarTeclas(2, {}), false},
      {"solo Fn+F4, que ningún teclado de Linux manda",
       pe::fijarTeclas(3, std::vector<pe::Combinacion>{{KEY_F4, kFn}}), false},
      {"solo Bloq Mayús al pulsarse", pe::bloqMayus(true), true},
      {"sin Bloq Mayús", pe::bloqMayus(false), false},
  };
  Conmutador c;
  c.conectar(1);
  for (const auto& p : pasos) {
    if (!p.mensaje.empty()) {
      std::string error;
      c.mensaje(pe::leer(p.mensaje, error).value(), 1);
    }
    EXPECT_EQ(c.agarrar(), p.agarrar) << p.que;
  }
}

TEST_F(Conmutacion, SinTeclasPasaLoRetenidoYSueltaLoDeLosTecladosNoLoDeLaAplicacion) {
  pulsar(KEY_A);
  pulsar(KEY_F3);  // waits for a verdict
  decir(pe::emitir(std::vector<pe::Pulso>{{KEY_VOLUMEUP, 1}, {BTN_MIDDLE, 1}}));
  EXPECT_EQ(emitido(), "+30 +115 p+274");
  decir(pe::fijarTeclas(2, {}));
  EXPECT_FALSE(c.agarrar());
  EXPECT_EQ(emitido(), "+61 -30 -61");
  // The application's own keys and buttons stay down until it lets them up.
  decir(pe::emitir(std::vector<pe::Pulso>{{KEY_VOLUMEUP, 0}, {BTN_MIDDLE, 0}}));
  EXPECT_EQ(emitido(), "-115 p-274");
}

TEST_F(Conmutacion, CuandoLaAplicacionSeVaPasaLoRetenidoYSeSueltaLoQueQuedoAbajo) {
  pulsar(KEY_F3);
  pulsar(KEY_LEFTCTRL);
  tocar(KEY_A);
  decir(pe::emitir(std::vector<pe::Pulso>{{KEY_VOLUMEUP, 1}, {BTN_MIDDLE, 1}}));
  c.desconectar(ahora);
  EXPECT_FALSE(c.agarrar());
  EXPECT_EQ(emitido(), "+115 p+274 +61 +29 +30 -30 -29 -61 -115 p-274");
  // Its keys and its Caps Lock are forgotten.
  pulsar(KEY_F3);
  EXPECT_EQ(emitido(), "+61");
}

TEST_F(Conmutacion, EscribirSueltaLosModificadoresDelUsuarioYVuelveAPulsarLosQueSigueTeniendo) {
  pulsar(KEY_LEFTMETA);
  pulsar(KEY_2);
  mensajes();
  EXPECT_EQ(emitido(), "+125");
  // "@" on a latam layout, then "A", typed before the swallowing verdict.
  decir(pe::escribir(std::vector<pe::Combinacion>{{KEY_Q, pe::kAltGr}, {KEY_A, kMayus}}));
  decir(pe::veredicto(ids.back(), true));
  EXPECT_EQ(emitido(), "-125 +100 +16 -16 -100 +42 +30 -30 -42 +125");
  soltar(KEY_2);
  soltar(KEY_LEFTMETA);
  EXPECT_EQ(emitido(), "-125");

  // Super let go while its press waits: it is not pressed again, and its release, held behind
  // the press, lets nothing up twice.
  pulsar(KEY_LEFTMETA);
  pulsar(KEY_2);
  soltar(KEY_2);
  soltar(KEY_LEFTMETA);
  tocar(KEY_B);
  mensajes();
  decir(pe::escribir(std::vector<pe::Combinacion>{{KEY_Q, pe::kAltGr}}));
  decir(pe::veredicto(ids.back(), true));
  EXPECT_EQ(emitido(), "+125 -125 +100 +16 -16 -100 +48 -48");
}

TEST_F(Conmutacion, BloqMayusCambiaAlPulsarse) {
  decir(pe::bloqMayus(true));
  pulsar(KEY_CAPSLOCK);
  EXPECT_EQ(emitido(), "+58 -58");
  tecla(KEY_CAPSLOCK, 2);
  soltar(KEY_CAPSLOCK);
  EXPECT_EQ(emitido(), "");
  decir(pe::bloqMayus(false));
  tocar(KEY_CAPSLOCK);
  EXPECT_EQ(emitido(), "+58 -58");
}

TEST_F(Conmutacion, DosTecladosYUnoQueSeVa) {
  pulsar(KEY_LEFTSHIFT, 1);
  pulsar(KEY_LEFTSHIFT, 2);
  soltar(KEY_LEFTSHIFT, 1);
  EXPECT_EQ(emitido(), "+42");
  pulsar(KEY_A, 2);
  c.quitarDispositivo(2, ahora);
  EXPECT_EQ(emitido(), "+30 -30 -42");
  // A release whose press came before the grab finds nothing down.
  soltar(KEY_Z, 3);
  EXPECT_EQ(emitido(), "");
}

TEST_F(Conmutacion, EmitirVaAlDispositivoQueCorrespondeYLoDemasSeRegistra) {
  decir(pe::emitir(std::vector<pe::Pulso>{
      {KEY_PLAYPAUSE, 1}, {KEY_PLAYPAUSE, 0}, {BTN_MIDDLE, 1}, {BTN_MIDDLE, 0}, {BTN_TOUCH, 1}}));
  EXPECT_EQ(emitido(), "+164 -164 p+274 p-274");
  EXPECT_EQ(c.salidas().registros.size(), 1u);
}

TEST_F(Conmutacion, ElPlazoNoPasaDelMaximo) {
  struct Caso {
    double pedido, efectivo;
    std::size_t registros;
  } casos[] = {{5, 0.3, 1}, {0.1, 0.1, 0}, {0, 0, 0}};
  for (const auto& caso : casos) {
    c.salidas().limpiar();
    decir(pe::opciones(caso.pedido));
    EXPECT_EQ(c.salidas().registros.size(), caso.registros);
    pulsar(KEY_F3);
    if (caso.efectivo > 0) {
      EXPECT_DOUBLE_EQ(c.proximoLimite().value_or(0), ahora + caso.efectivo);
      avanzar(caso.efectivo);
    }
    EXPECT_EQ(emitido(), "+61") << caso.pedido;
    soltar(KEY_F3);
    emitido();
    decir(pe::fijarTeclas(2, std::vector<pe::Combinacion>{{KEY_F3, 0}}));  // asked again
  }
}

}  // namespace
}  // namespace tramola::entrada
