#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ajustes/esquema_ajustes.h"
#include "backends/posix/utiles_posix.h"
#include "backends/sim/archivos_sim.h"
#include "evdev/eventos_evdev.h"
#include "grabacion/lectura_grabacion.h"
#include "grabacion/reproduccion.h"
#include "main/comando_grabacion.h"
#include "platform/almacen_memoria.h"

namespace tramola::grabacion {
namespace {

std::string datos(const std::string& nombre) {
  return std::string(TRAMOLA_DATOS) + "/" + nombre;
}

std::string leer(const std::string& ruta) {
  auto t = posix::prueba::leerArchivo(ruta);
  EXPECT_TRUE(t) << ruta;
  return t.value_or("");
}

using Cambios = std::vector<std::pair<std::string, Valor>>;

// Each decision as "inicio dedos resultado": the actions that fired, or the rule that stopped it.
std::vector<std::string> decisiones(const evdev::DescripcionTouchpad& touchpad,
                                    const std::vector<input_event>& eventos,
                                    const Cambios& cambios = {}) {
  AlmacenMemoria almacen;
  registrarValoresPorOmision(almacen);
  for (const auto& [k, v] : cambios) almacen.escribir(k, v);
  sim::ArchivosSim archivos;
  archivos.home = "/home/prueba";
  archivos.descargas.reset();
  AjustesMotor ajustes;
  recargarAjustesMotor(ajustes, almacen, archivos);
  std::vector<std::string> r;
  Reproduccion rep(touchpad, ajustes, [&](const Decision& d) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f %d ", d.inicio, d.dedos);
    std::string s = b;
    if (d.acciones.empty()) s += std::string(nombreRegla(d.regla));
    for (std::size_t i = 0; i < d.acciones.size(); ++i) {
      s += (i ? ", " : "") + std::string(nombreAccion(d.acciones[i]));
      for (const auto& [k, v] : argumentosAccion(d.acciones[i])) {
        if (auto n = v.como<std::int64_t>()) s.append(" ").append(std::to_string(*n));
        if (auto b2 = v.como<bool>()) s += *b2 ? " true" : " false";
      }
    }
    r.push_back(s);
  });
  for (const auto& e : eventos) rep.evento(e);
  rep.terminar();
  return r;
}

std::vector<std::string> decisiones(const std::string& nombre, const Cambios& cambios = {}) {
  std::string error;
  auto g = leerGrabacion(leer(datos(nombre)), error);
  EXPECT_TRUE(g) << error;
  if (!g) return {};
  return decisiones(g->touchpad, g->eventos, cambios);
}

using V = std::vector<std::string>;

TEST(ReproduccionTest, ToquesDeTresYCuatroDedosLentosYCorridos) {
  EXPECT_EQ(decisiones("toques.evemu"), (V{
                                            "1.00 3 clickMedioSintetico",
                                            "2.00 4 teclaMultimedia 16",
                                            "3.00 3 lento",
                                            "4.00 3 deriva",
                                            "5.00 2 pocosDedos",
                                        }));
}

const V kDeslizamientos{
    "1.00 3 teclaMultimedia 2, teclaMultimedia 2",
    "2.00 3 teclaMultimedia 3",
    "3.00 3 abrirMissionControl false",
    "4.00 3 abrirMissionControl true",
    "5.00 4 teclaMultimedia 18",
    "6.00 4 teclaMultimedia 0",
    "7.00 3 sinGesto",
    "8.00 3 recorridoCorto",
};

TEST(ReproduccionTest, DeslizamientosEnLaZonaDeBrilloYFueraDeElla) {
  EXPECT_EQ(decisiones("deslizamientos.evemu"), kDeslizamientos);
  // The same touches recorded by libinput give the same decisions.
  EXPECT_EQ(decisiones("deslizamientos.yml"), kDeslizamientos);
}

TEST(ReproduccionTest, LosAjustesCambianLasDecisiones) {
  auto r = decisiones("deslizamientos.evemu",
                      {{std::string(ajuste::gestoBrillo.clave), Valor(false)},
                       {std::string(ajuste::gestoMissionControl.clave), Valor(false)},
                       {std::string(ajuste::cancionesIzquierdaSiguiente.clave), Valor(false)}});
  EXPECT_EQ(r, (V{
                   "1.00 3 interruptorApagado",
                   "2.00 3 interruptorApagado",
                   "3.00 3 fueraZonaBrillo",
                   "4.00 3 fueraZonaBrillo",
                   "5.00 4 teclaMultimedia 17",
                   "6.00 4 teclaMultimedia 0",
                   "7.00 3 sinGesto",
                   "8.00 3 interruptorApagado",
               }));
  // A wider zone takes in the swipes at x 0.5 too.
  r = decisiones("deslizamientos.evemu", {{std::string(ajuste::zonaBrillo.clave), Valor(0.5)}});
  EXPECT_EQ(r[2], "3.00 3 teclaMultimedia 2");
}

TEST(ReproduccionTest, DosRanurasQueSientenTresYCuatroDedos) {
  EXPECT_EQ(decisiones("dos_ranuras.evemu"),
            (V{"1.00 3 clickMedioSintetico", "2.00 4 teclaMultimedia 16"}));
}

TEST(ReproduccionTest, MenosDedosQueLosMasApoyadosOCincoDedosNoDecidenNada) {
  using evdev::prueba::Flujo;
  // Four fingers land; one lifts and the other three travel 0.2 up, as a volume swipe would.
  Flujo cambio;
  cambio.dedo(0, 1, 400, 500).dedo(1, 2, 450, 500).dedo(2, 3, 500, 500).dedo(3, 4, 550, 500);
  cambio.syn(1.0).soltar(3).syn(1.02);
  for (int k = 1; k <= 10; ++k) {
    for (int s = 0; s < 3; ++s) cambio.ranura(s).abs(ABS_MT_POSITION_Y, 500 - 20 * k);
    cambio.syn(1.02 + 0.02 * k);
  }
  cambio.soltar(0).soltar(1).soltar(2).syn(1.3);
  // Five fingers tapped.
  Flujo cinco;
  for (int s = 0; s < 5; ++s) cinco.dedo(s, 10 + s, 300 + 100 * s, 500);
  cinco.syn(2.0);
  for (int s = 0; s < 5; ++s) cinco.soltar(s);
  cinco.syn(2.1);

  const auto touchpad = evdev::prueba::touchpadComun();
  EXPECT_EQ(decisiones(touchpad, cambio.eventos), V{"1.00 4 cambioDedos"});
  EXPECT_EQ(decisiones(touchpad, cinco.eventos), V{"2.00 5 cincoDedos"});
}

struct Salida {
  int estado;
  std::string out;
  std::string err;
};
Salida grabacion(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int estado = ejecutarComandoGrabacion(args, out, err);
  return {estado, out.str(), err.str()};
}

class ComandoGrabacionTest : public ::testing::Test {
 protected:
  posix::prueba::CarpetaTemporal tmp;
  // No saved settings unless a test writes them.
  posix::prueba::VariableEntorno xdg{"XDG_CONFIG_HOME", tmp.ruta()};
};

TEST_F(ComandoGrabacionTest, UnaLineaJsonPorToqueConElMotivo) {
  auto s = grabacion({datos("toques.evemu")});
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(s.out,
            "{\"inicio\":1.0,\"fin\":1.16,\"dedos\":3,\"dx\":0.0,\"dy\":0.0,\"acciones\":[{"
            "\"accion\":\"clickMedioSintetico\"}]}\n"
            "{\"inicio\":2.0,\"fin\":2.16,\"dedos\":4,\"dx\":0.0,\"dy\":0.0,\"acciones\":[{"
            "\"accion\":\"teclaMultimedia\",\"tipo\":16}]}\n"
            "{\"inicio\":3.0,\"fin\":3.46,\"dedos\":3,\"dx\":0.0,\"dy\":0.0,\"acciones\":[],"
            "\"regla\":\"lento\",\"motivo\":\"demasiado lento para un toque: 0.46 s desde que se "
            "apoyó el dedo 3 (hasta 0.30 s)\"}\n"
            "{\"inicio\":4.0,\"fin\":4.11,\"dedos\":3,\"dx\":0.07,\"dy\":0.0,\"acciones\":[],"
            "\"regla\":\"deriva\",\"motivo\":\"se corrió 0.07, más que los 0.05 que admite un "
            "toque\"}\n");
  EXPECT_EQ(s.err, "");
}

TEST_F(ComandoGrabacionTest, LosAjustesGuardadosCuentanSalvoConOmision) {
  std::filesystem::create_directories(tmp.ruta() + "/tramola");
  posix::prueba::escribirArchivo(tmp.ruta() + "/tramola/com.quorvane.Tramola.json",
                                 "{\"gestoClickMedio\": false}");
  auto s = grabacion({"--legible", datos("toques.evemu")});
  EXPECT_NE(s.out.find("nada: gestoClickMedio está apagado"), std::string::npos) << s.out;
  s = grabacion({"--legible", "--omision", "--todos", datos("toques.evemu")});
  EXPECT_NE(s.out.find("  3 dedos  +0.00 +0.00  clickMedioSintetico\n"), std::string::npos)
      << s.out;
  EXPECT_NE(s.out.find("  2 dedos  +0.00 -0.20  nada: con 2 dedos no hay gesto\n"),
            std::string::npos)
      << s.out;
}

TEST_F(ComandoGrabacionTest, ErroresDeUsoYDeArchivo) {
  struct Caso {
    std::vector<std::string> args;
    int estado;
    std::string err;
  };
  posix::prueba::escribirArchivo(tmp.ruta() + "/rota.evemu",
                                 "N: x\nA: 2f 0 4\nE: 1.5 0003 0035 1\n");
  for (const auto& c : std::vector<Caso>{
           {{}, 2, "falta la grabación"},
           {{"--ajuste", "gestoBrillo=quizas", "x"}, 2, "\"gestoBrillo\" toma true o false"},
           {{"--ajuste", "noExiste=1", "x"}, 2, "no hay un ajuste \"noExiste\""},
           {{"--rapido", "x"}, 2, "opción desconocida --rapido"},
           {{tmp.ruta() + "/no-esta.evemu"}, 1, "no se pudo abrir"},
           {{tmp.ruta() + "/rota.evemu"}, 2, "línea 3: un evento es"},
       }) {
    auto s = grabacion(c.args);
    EXPECT_EQ(s.estado, c.estado) << c.err;
    EXPECT_NE(s.err.find(c.err), std::string::npos) << s.err;
    EXPECT_EQ(s.out, "");
  }
}

TEST(LecturaGrabacionTest, GrabacionesMalFormadasSeRefusanConLaLinea) {
  struct Caso {
    const char* texto;
    const char* error;
  };
  for (const auto& c : std::vector<Caso>{
           {"", "vacía"},
           {"# solo comentarios\n", "vacía"},
           {"N: sin ejes\nE: 0.000000 0000 0000 0000\n", "no sirve como touchpad"},
           {"A: 2f 0 4 0 0 0\nA: 35 0 100\nA: 36 0 100\nE: 0.000000 0003 zz 1\n", "línea 4"},
           {"A: 35 0 100\nX\n", "línea 2"},
           {"version: 1\n", "falta \"devices\""},
           {"devices:\n- evdev:\n    absinfo:\n      53: [0, 100]\n  events: []\n",
            "ningún dispositivo grabado sirve como touchpad: no informa"},
           {"devices:\n- evdev:\n    absinfo:\n      47: [0, 1]\n      53: [0, 9]\n      54: [0, "
            "9]\n"
            "  events:\n  - evdev:\n    - [0, 0, 3, 53]\n",
            "línea 9: un evento es [seg, usec, tipo, código, valor]"},
           {"devices: [\n", "línea"},
       }) {
    std::string error;
    EXPECT_FALSE(leerGrabacion(c.texto, error)) << c.texto;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(LecturaGrabacionTest, AmbosFormatosDescribenElMismoTouchpad) {
  std::string e1, e2;
  auto evemu = leerGrabacion(leer(datos("deslizamientos.evemu")), e1);
  auto yml = leerGrabacion(leer(datos("deslizamientos.yml")), e2);
  ASSERT_TRUE(evemu) << e1;
  ASSERT_TRUE(yml) << e2;
  EXPECT_EQ(evemu->formato, FormatoGrabacion::evemu);
  EXPECT_EQ(yml->formato, FormatoGrabacion::libinput);
  for (const auto* g : {&*evemu, &*yml}) {
    EXPECT_EQ(g->touchpad.x, (evdev::Eje{1200, 5200}));
    EXPECT_EQ(g->touchpad.y, (evdev::Eje{1000, 4000}));
    EXPECT_EQ(g->touchpad.ranuras, 5);
    EXPECT_EQ(g->touchpad.dedosHerramienta, 5);
    EXPECT_FALSE(g->touchpad.semiMultitouch);
  }
  EXPECT_EQ(evemu->touchpad.nombre, "Touchpad de prueba Tramola");
  ASSERT_EQ(evemu->eventos.size(), yml->eventos.size());
  for (std::size_t i = 0; i < evemu->eventos.size(); ++i) {
    const auto& a = evemu->eventos[i];
    const auto& b = yml->eventos[i];
    ASSERT_TRUE(a.type == b.type && a.code == b.code && a.value == b.value &&
                a.input_event_sec == b.input_event_sec && a.input_event_usec == b.input_event_usec)
        << "evento " << i;
  }
  std::string e3;
  auto semi = leerGrabacion(leer(datos("dos_ranuras.evemu")), e3);
  ASSERT_TRUE(semi) << e3;
  EXPECT_EQ(semi->touchpad.ranuras, 2);
  EXPECT_TRUE(semi->touchpad.semiMultitouch);
}

}  // namespace
}  // namespace tramola::grabacion
