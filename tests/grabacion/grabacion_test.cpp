/*
 * Replays recorded touchpad sessions and checks what the gesture engine decides, what the command
 * prints about it, and how the two recording formats are read. A recording goes through the
 * reader, which announces the touchpad once and then its events; the replay turns those into one
 * decision for each touch, and the command reports them as JSON or readable text. The reader tests
 * feed the same text in pieces of different sizes, since neither the result nor the error may
 * depend on where a read ends. Several tables of broken input are shared or built by helpers so
 * that line numbers can be computed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ajustes/esquema_ajustes.h"
#include "backends/posix/utiles_posix.h"
#include "backends/sim/archivos_sim.h"
#include "evdev/eventos_evdev.h"
#include "grabacion/lectura_grabacion.h"
#include "grabacion/reproduccion.h"
#include "grabacion/texto_grabacion.h"
#include "main/comando_grabacion.h"
#include "platform/almacen_memoria.h"

namespace tramola::grabacion {
namespace {

std::string datos(const std::string& nombre) {
  // TRAMOLA_DATOS must be defined by the build as a string literal with the folder of the
  // recordings.
  return std::string(TRAMOLA_DATOS) + "/" + nombre;
}

std::string leer(const std::string& ruta) {
  auto t = posix::prueba::leerArchivo(ruta);
  // An EXPECT and not an ASSERT, which can only be used in functions that return void. After a
  // failure the text is empty, and the reader refuses that as an empty recording.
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
  // The changes are written after the defaults are registered, so a test names only the settings
  // it alters.
  for (const auto& [k, v] : cambios) almacen.escribir(k, v);
  sim::ArchivosSim archivos;
  archivos.home = "/home/prueba";
  // A fixed home and no Downloads folder keep the settings independent of the machine that runs
  // the test.
  archivos.descargas.reset();
  AjustesMotor ajustes;
  recargarAjustesMotor(ajustes, almacen, archivos);
  std::vector<std::string> r;
  // The callback writes to `r` by reference, so `r` is declared before the replay and read only
  // after it has ended.
  Reproduccion rep(touchpad, ajustes, [&](const Decision& d) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f %d ", d.inicio, d.dedos);
    std::string s = b;
    // A decision shows either its actions or the rule that stopped it. Two actions are joined by a
    // comma, as in "1.00 3 teclaMultimedia 225, teclaMultimedia 225".
    if (d.acciones.empty()) s += std::string(nombreRegla(d.regla));
    for (std::size_t i = 0; i < d.acciones.size(); ++i) {
      s += (i ? ", " : "") + std::string(nombreAccion(d.acciones[i]));
      // Arguments are shown by value alone, and only integers and booleans, so abrirMissionControl
      // appears with a bare true or false.
      for (const auto& [k, v] : argumentosAccion(d.acciones[i])) {
        if (auto n = v.como<std::int64_t>()) s.append(" ").append(std::to_string(*n));
        if (auto b2 = v.como<bool>()) s += *b2 ? " true" : " false";
      }
    }
    r.push_back(s);
  });
  for (const auto& e : eventos) rep.evento(e);
  // The end has to be announced before `r` is returned, because a decision made at that point
  // still goes through the callback.
  rep.terminar();
  return r;
}

std::vector<std::string> decisiones(const std::string& nombre, const Cambios& cambios = {}) {
  std::string error;
  auto g = leerGrabacion(leer(datos(nombre)), error);
  EXPECT_TRUE(g) << error;
  // The failure is already noted above; returning an empty list avoids dereferencing a recording
  // that was not read, and the caller's comparison fails too.
  if (!g) return {};
  return decisiones(g->touchpad, g->eventos, cambios);
}

using V = std::vector<std::string>;

TEST(ReproduccionTest, ToquesDeTresYCuatroDedosLentosYCorridos) {
  // One touch for each outcome: two that fire, one held too long, one that drifted and one with
  // too few fingers. The starts are the recording's own times.
  EXPECT_EQ(decisiones("toques.evemu"), (V{
                                            "1.00 3 clickMedioSintetico",
                                            "2.00 4 teclaMultimedia 164",
                                            "3.00 3 lento",
                                            "4.00 3 deriva",
                                            "5.00 2 pocosDedos",
                                        }));
}

// Shared by the evemu and the libinput recording of the same touches, so a difference between the
// readers shows up as a different decision.
const V kDeslizamientos{
    "1.00 3 teclaMultimedia 225, teclaMultimedia 225",
    "2.00 3 teclaMultimedia 224",
    "3.00 3 abrirMissionControl false",
    "4.00 3 abrirMissionControl true",
    "5.00 4 teclaMultimedia 165",
    "6.00 4 teclaMultimedia 115",
    "7.00 3 sinGesto",
    "8.00 3 recorridoCorto",
};

TEST(ReproduccionTest, DeslizamientosEnLaZonaDeBrilloYFueraDeElla) {
  EXPECT_EQ(decisiones("deslizamientos.evemu"), kDeslizamientos);
  // The same touches recorded by libinput give the same decisions.
  EXPECT_EQ(decisiones("deslizamientos.yml"), kDeslizamientos);
}

TEST(ReproduccionTest, LosAjustesCambianLasDecisiones) {
  // Switching off brightness and Mission Control changes the rule reported, not just the result:
  // the swipes at 3.00 and 4.00 now fail for being outside the brightness zone. Reversing the
  // songs turns key 165 into 163 at 5.00 and leaves the one at 6.00 alone.
  auto r = decisiones("deslizamientos.evemu",
                      {{std::string(ajuste::gestoBrillo.clave), Valor(false)},
                       {std::string(ajuste::gestoMissionControl.clave), Valor(false)},
                       {std::string(ajuste::cancionesIzquierdaSiguiente.clave), Valor(false)}});
  EXPECT_EQ(r, (V{
                   "1.00 3 interruptorApagado",
                   "2.00 3 interruptorApagado",
                   "3.00 3 fueraZonaBrillo",
                   "4.00 3 fueraZonaBrillo",
                   "5.00 4 teclaMultimedia 163",
                   "6.00 4 teclaMultimedia 115",
                   "7.00 3 sinGesto",
                   "8.00 3 interruptorApagado",
               }));
  // A wider zone takes in the swipes at x 0.5 too.
  r = decisiones("deslizamientos.evemu", {{std::string(ajuste::zonaBrillo.clave), Valor(0.5)}});
  // With the default zone this same swipe opened Mission Control; a zone of 0.5 makes it a
  // brightness swipe.
  EXPECT_EQ(r[2], "3.00 3 teclaMultimedia 225");
}

// The pad reports positions for just two contacts, so the third and fourth fingers must be counted
// by other means than the slots.
TEST(ReproduccionTest, DosRanurasQueSientenTresYCuatroDedos) {
  EXPECT_EQ(decisiones("dos_ranuras.evemu"),
            (V{"1.00 3 clickMedioSintetico", "2.00 4 teclaMultimedia 164"}));
}

// A protocol A pad: no slots, each frame's fingers counted by the tool key at ABS_X/ABS_Y.
TEST(ReproduccionTest, SinRanurasLosDedosSeCuentanPorLaTecla) {
  EXPECT_EQ(decisiones("sin_ranuras.evemu"),
            (V{"1.00 3 clickMedioSintetico", "2.00 4 teclaMultimedia 164", "3.00 2 pocosDedos"}));
}

TEST(ReproduccionTest, MenosDedosQueLosMasApoyadosOCincoDedosNoDecidenNada) {
  using evdev::prueba::Flujo;
  // Four fingers land; one lifts and the other three travel 0.2 up, as a volume swipe would.
  Flujo cambio;
  cambio.dedo(0, 1, 400, 500).dedo(1, 2, 450, 500).dedo(2, 3, 500, 500).dedo(3, 4, 550, 500);
  // The fourth finger leaves 0.02 s after landing. From here on the movement would pass for a
  // three-finger swipe if the decision forgot that four had landed.
  cambio.syn(1.0).soltar(3).syn(1.02);
  for (int k = 1; k <= 10; ++k) {
    // Y goes from 500 to 300 in ten steps of 20, which on an axis of 0 to 1000 is 0.2 of the
    // height. It decreases because Y grows downwards.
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
  // The decision carries 4, the most fingers that were down together, and not the 3 that
  // travelled.
  EXPECT_EQ(decisiones(touchpad, cambio.eventos), V{"1.00 4 cambioDedos"});
  EXPECT_EQ(decisiones(touchpad, cinco.eventos), V{"2.00 5 cincoDedos"});
}

// What one run of the command leaves behind: the exit status and the text of each output.
struct Salida {
  int estado;
  std::string out;
  std::string err;
};
Salida grabacion(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  // The command is called in this process with string streams, so nothing reaches the real
  // outputs. The arguments do not include the name of the command.
  int estado = ejecutarComandoGrabacion(args, out, err);
  return {estado, out.str(), err.str()};
}

class ComandoGrabacionTest : public ::testing::Test {
 protected:
  // Declared before `xdg`, whose value is this folder's path.
  posix::prueba::CarpetaTemporal tmp;
  // No saved settings unless a test writes them.
  posix::prueba::VariableEntorno xdg{"XDG_CONFIG_HOME", tmp.ruta()};
};

// The JSON has four touch lines although the summary counts five: the one with two fingers is left
// out of the lines but still appears under pocosDedos. The summary lists the rules in an order of
// its own, not the order in which they happened.
TEST_F(ComandoGrabacionTest, UnaLineaJsonPorToqueConElMotivoYUnResumen) {
  auto s = grabacion({datos("toques.evemu")});
  EXPECT_EQ(s.estado, 0) << s.err;
  // The recording's first event is at 1 s: the times count from there.
  EXPECT_EQ(s.out,
            "{\"inicio\":0.0,\"fin\":0.16,\"dedos\":3,\"dx\":0.0,\"dy\":0.0,\"acciones\":[{"
            "\"accion\":\"clickMedioSintetico\",\"palabras\":\"click del medio\"}]}\n"
            "{\"inicio\":1.0,\"fin\":1.16,\"dedos\":4,\"dx\":0.0,\"dy\":0.0,\"acciones\":[{"
            "\"accion\":\"teclaMultimedia\",\"tipo\":164,\"palabras\":\"pausa / reproduce\"}]}\n"
            "{\"inicio\":2.0,\"fin\":2.46,\"dedos\":3,\"dx\":0.0,\"dy\":0.0,\"acciones\":[],"
            "\"regla\":\"lento\",\"motivo\":\"demasiado lento para un toque: 0.46 s desde que se "
            "apoyó el dedo 3 (hasta 0.30 s)\"}\n"
            "{\"inicio\":3.0,\"fin\":3.11,\"dedos\":3,\"dx\":0.07,\"dy\":0.0,\"acciones\":[],"
            "\"regla\":\"deriva\",\"motivo\":\"se corrió 0.07, más que los 0.05 que admite un "
            "toque\"}\n"
            "{\"resumen\":{\"toques\":5,\"conGesto\":2,\"acciones\":2,\"reglas\":{\"pocosDedos\":1,"
            "\"lento\":1,\"deriva\":1}}}\n");
  EXPECT_EQ(s.err, "");
  // The recording's own times, in fields of their own.
  s = grabacion({"--absoluto", datos("toques.evemu")});
  // Only the start of the output is compared: the absolute times are extra fields after "fin", and
  // the relative ones stay as they were. The first touch runs from 0.0 to 0.16, which is 1.0 to
  // 1.16 in the recording.
  EXPECT_TRUE(
      s.out.starts_with("{\"inicio\":0.0,\"fin\":0.16,\"inicioAbsoluto\":1.0,"
                        "\"finAbsoluto\":1.16,\"dedos\":3,"))
      << s.out;
}

TEST_F(ComandoGrabacionTest, LegibleConEncabezadoPalabrasYResumen) {
  auto s = grabacion({"--legible", "--todos", "--absoluto", datos("toques.evemu")});
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(
      s.out,
      "  inicio      fin  inicio absoluto    fin absoluto  dedos       dx    dy  resultado\n"
      "   0.000    0.160            1.000           1.160  3 dedos  +0.00 +0.00  click del "
      "medio (clickMedioSintetico)\n"
      "   1.000    1.160            2.000           2.160  4 dedos  +0.00 +0.00  pausa / "
      "reproduce (teclaMultimedia 164)\n"
      "   2.000    2.460            3.000           3.460  3 dedos  +0.00 +0.00  nada (lento): "
      "demasiado lento para un toque: 0.46 s desde que se apoyó el dedo 3 (hasta 0.30 s)\n"
      "   3.000    3.110            4.000           4.110  3 dedos  +0.07 +0.00  nada (deriva): "
      "se corrió 0.07, más que los 0.05 que admite un toque\n"
      "   4.000    4.310            5.000           5.310  2 dedos  +0.00 -0.20  nada "
      "(pocosDedos): con 2 dedos no hay gesto\n"
      "Resumen: 5 toques; 2 con gesto (2 acciones); 3 sin gesto: pocosDedos 1, lento 1, "
      "deriva 1.\n");
  // The same action in a row is told once, with how many; the touches of two fingers left out
  // are told of.
  s = grabacion({"--legible", datos("deslizamientos.evemu")});
  // The replay gives this swipe two equal actions; the readable text folds them into one with "2
  // ×".
  EXPECT_NE(s.out.find("  3 dedos  +0.00 +0.20  2 × brillo + (teclaMultimedia 225)\n"),
            std::string::npos)
      << s.out;
  s = grabacion({"--legible", datos("toques.evemu")});
  EXPECT_TRUE(
      s.out.ends_with("Resumen: 5 toques; 2 con gesto (2 acciones); 3 sin gesto: pocosDedos "
                      "1, lento 1, deriva 1. Los toques de uno o dos dedos se ven con "
                      "--todos.\n"))
      << s.out;
}

TEST_F(ComandoGrabacionTest, SinToquesDeTresDedosLoDiceEnLugarDeCallar) {
  // The axis codes are hexadecimal: 2f is the slot axis, here with slots 0 to 4, and 35 and 36 are
  // the X and Y positions.
  const std::string cabecera = "N: x\nA: 2f 0 4 0 0 0\nA: 35 0 1000\nA: 36 0 1000\n";
  // One finger with tracking id 1 lands at (500, 500), and 0.1 s later the id -1 lifts it. The
  // 0000 0000 lines are the reports that close each frame.
  const std::string unDedo =
      "E: 1.000000 0003 0039 1\nE: 1.000000 0003 0035 500\nE: 1.000000 0003 0036 500\n"
      "E: 1.000000 0000 0000 0\nE: 1.100000 0003 0039 -1\nE: 1.100000 0000 0000 0\n";
  posix::prueba::escribirArchivo(tmp.ruta() + "/un-dedo.evemu", cabecera + unDedo);
  // A single closing report and no contact: a valid recording that holds no touches.
  posix::prueba::escribirArchivo(tmp.ruta() + "/sin-toques.evemu",
                                 cabecera + "E: 1.000000 0000 0000 0\n");
  struct Caso {
    std::vector<std::string> args;
    std::string out;
  };
  for (const auto& c : std::vector<Caso>{
           {{"--legible", "un-dedo.evemu"},
            "Solo hay toques de uno o dos dedos, que nunca son gestos; --todos los muestra.\n"
            "Resumen: 1 toque; 0 con gesto; 1 sin gesto: pocosDedos 1.\n"},
           {{"--legible", "--todos", "un-dedo.evemu"},
            "  inicio      fin  dedos       dx    dy  resultado\n"
            "   0.000    0.100  1 dedo   +0.00 +0.00  nada (pocosDedos): con 1 dedo no hay gesto\n"
            "Resumen: 1 toque; 0 con gesto; 1 sin gesto: pocosDedos 1.\n"},
           {{"un-dedo.evemu"},
            "{\"resumen\":{\"toques\":1,\"conGesto\":0,\"acciones\":0,\"reglas\":{"
            "\"pocosDedos\":1}}}\n"},
           {{"--legible", "sin-toques.evemu"},
            "La grabación no tiene toques.\nResumen: 0 toques.\n"},
           {{"sin-toques.evemu"},
            "{\"resumen\":{\"toques\":0,\"conGesto\":0,\"acciones\":0,\"reglas\":{}}}\n"},
       }) {
    // A copy, because the table gives bare file names and the last argument has to become a full
    // path in the temporary folder.
    auto args = c.args;
    args.back() = tmp.ruta() + "/" + args.back();
    auto s = grabacion(args);
    // Having nothing to show is not an error: the status stays 0, and the explanation goes to the
    // normal output.
    EXPECT_EQ(s.estado, 0) << s.err;
    EXPECT_EQ(s.out, c.out);
  }
}

TEST_F(ComandoGrabacionTest, LosAjustesGuardadosCuentanSalvoConOmision) {
  // The folder under XDG_CONFIG_HOME does not exist yet, and the settings file can only be written
  // once it does.
  std::filesystem::create_directories(tmp.ruta() + "/tramola");
  posix::prueba::escribirArchivo(tmp.ruta() + "/tramola/com.quorvane.Tramola.json",
                                 "{\"gestoClickMedio\": false}");
  // The saved file switches the middle click off, so the three-finger tap reports the switch that
  // stopped it, by name.
  auto s = grabacion({"--legible", datos("toques.evemu")});
  EXPECT_NE(s.out.find("nada (interruptorApagado): gestoClickMedio está apagado"),
            std::string::npos)
      << s.out;
  // The settings file is still in place; --omision makes the command ignore it, and the same tap
  // fires again.
  s = grabacion({"--legible", "--omision", "--todos", datos("toques.evemu")});
  EXPECT_NE(s.out.find("  3 dedos  +0.00 +0.00  click del medio (clickMedioSintetico)\n"),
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
  // A line refused after touches that fire: none of them is printed.
  const std::string toques = leer(datos("toques.evemu"));
  posix::prueba::escribirArchivo(tmp.ruta() + "/rota-al-final.evemu",
                                 toques + "E: 9.5 0000 0000 0\n");
  const std::string lineaRota =
      "línea " + std::to_string(std::count(toques.begin(), toques.end(), '\n') + 1) + ": ";
  // A line too long is refused at once, whatever follows it.
  posix::prueba::escribirArchivo(tmp.ruta() + "/larga.evemu",
                                 "N: x\n" + std::string(100000, 'n') + "\n" + toques);
  const std::string sinLeer = tmp.ruta() + "/sin-leer.evemu";
  posix::prueba::escribirArchivo(sinLeer, toques);
  ::chmod(sinLeer.c_str(), 0);
  // Status 2 is for wrong usage or a recording that is refused, and 1 for a path that cannot be
  // opened or read. The expected text is a fragment, because the messages continue with details or
  // usage.
  std::vector<Caso> casos{
      {{}, 2, "falta la grabación"},
      {{"--ajuste", "gestoBrillo=quizas", "x"}, 2, "\"gestoBrillo\" toma true o false"},
      {{"--ajuste", "noExiste=1", "x"}, 2, "no hay un ajuste \"noExiste\""},
      {{"--rapido", "x"}, 2, "opción desconocida \"--rapido\""},
      {{tmp.ruta() + "/no-esta.evemu"},
       1,
       "no se pudo abrir " + tmp.ruta() + "/no-esta.evemu: no existe\n"},
      {{tmp.ruta() + "/rota.evemu/x"},
       1,
       "no se pudo abrir " + tmp.ruta() +
           "/rota.evemu/x: una parte de la ruta no es una "
           "carpeta\n"},
      {{tmp.ruta()}, 1, "no se pudo leer " + tmp.ruta() + ": es una carpeta\n"},
      {{tmp.ruta() + "/rota.evemu"}, 2, "línea 3: un evento es"},
      {{tmp.ruta() + "/rota-al-final.evemu"}, 2, lineaRota + "un evento es"},
      {{tmp.ruta() + "/larga.evemu"}, 2, "larga.evemu: línea 2: la línea pasa de 64 KiB\n"},
  };
  // Root reads it all the same.
  if (::geteuid() != 0) {
    casos.push_back({{sinLeer}, 1, "no se pudo abrir " + sinLeer + ": no hay permiso\n"});
  }
  for (const auto& c : casos) {
    auto s = grabacion(c.args);
    EXPECT_EQ(s.estado, c.estado) << c.err;
    EXPECT_NE(s.err.find(c.err), std::string::npos) << s.err;
    // Nothing is printed on failure, not even for rota-al-final.evemu, whose touches were complete
    // before the bad line. Output therefore has to wait until the whole recording has been read.
    EXPECT_EQ(s.out, "");
  }
}

TEST_F(ComandoGrabacionTest, LoQueNoEsUnaGrabacionDiceQueFormatosSeLeen) {
  // The hint about formats belongs only to input that is not recognised; adding it to a damaged
  // recording would send the user after the wrong problem.
  const std::string formatos =
      "tramola grabacion: no se reconoce como grabación de touchpad: se leen el texto de "
      "evemu-record y el YAML de libinput record\n";
  posix::prueba::escribirArchivo(tmp.ruta() + "/nota.txt", "hola\n");
  posix::prueba::escribirArchivo(tmp.ruta() + "/vacio", "");
  // The literal is split after \x7f because a hexadecimal escape takes as many digits as it finds,
  // and the E of ELF would count as one. The length 8 is given because the text contains NULs,
  // where a plain conversion would stop.
  posix::prueba::escribirArchivo(tmp.ruta() + "/binario", std::string("\x7f"
                                                                      "ELF\x02\x01\0\0",
                                                                      8));
  // Refused once its touchpad was known: a recording, if a broken one.
  posix::prueba::escribirArchivo(tmp.ruta() + "/rota-al-final.evemu",
                                 leer(datos("toques.evemu")) + "E: 9.5 0000 0000 0\n");
  struct Caso {
    std::string archivo;
    std::string motivo;
    bool esGrabacion;
  };
  for (const auto& c : std::vector<Caso>{
           {"nota.txt", "línea 1: se esperaba un mapa", false},
           {"vacio", "la grabación está vacía", false},
           {"binario", "línea 1: carácter no admitido (U+007F)", false},
           {"rota-al-final.evemu", "un evento es", true},
       }) {
    const std::string ruta = tmp.ruta() + "/" + c.archivo;
    auto s = grabacion({ruta});
    EXPECT_EQ(s.estado, 2) << c.archivo;
    EXPECT_TRUE(s.err.starts_with("tramola grabacion: " + ruta + ": ")) << s.err;
    EXPECT_NE(s.err.find(c.motivo), std::string::npos) << s.err;
    // Compares two truths, so it fails both when the hint is missing from a foreign file and when
    // it appears on a damaged recording.
    EXPECT_EQ(s.err.ends_with(formatos), !c.esGrabacion) << s.err;
    EXPECT_EQ(s.out, "");
  }
}

// A broken text and a fragment that its error message must contain.
struct Rota {
  const char* texto;
  const char* error;
};
const std::vector<Rota> kRotas{
    {"", "vacía"},
    {"# solo comentarios\n", "vacía"},
    {"N: sin ejes\nE: 0.000000 0000 0000 0000\n", "no sirve como touchpad"},
    {"A: 2f 0 4 0 0 0\nA: 35 0 100\nA: 36 0 100\nE: 0.000000 0003 zz 1\n", "línea 4"},
    {"A: 35 0 100\nX\n", "línea 2"},
    {"version: 1\n", "falta \"devices\""},
    {"devices:\n- evdev:\n    absinfo:\n      53: [0, 100]\n  events: []\n",
     "ningún dispositivo grabado sirve como touchpad: no dice cuántos dedos"},
    {"devices:\n- evdev:\n    absinfo:\n      47: [0, 1]\n      53: [0, 9]\n      54: [0, "
     "9]\n"
     "  events:\n  - evdev:\n    - [0, 0, 3, 53]\n",
     "línea 9: un evento es [seg, usec, tipo, código, valor]"},
    {"devices: [\n", "línea"},
    // Leading comments and blank lines count as lines.
    {"# c\n   \n# d\r\nA: 35 0 100\nX\n", "línea 5"},
    {"# c\n   \n# d\r\ndevices:\n- evdev:\n    absinfo:\n      47: [0, 1]\n      53: [0, 9]\n"
     "      54: [0, 9]\n  events:\n  - evdev:\n    - [0, 0, 3, 53]\n",
     "línea 12: un evento es"},
};

TEST(LecturaGrabacionTest, GrabacionesMalFormadasSeRefusanConLaLinea) {
  for (const auto& c : kRotas) {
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
  // Pointers let one loop check both recordings without copying them. The same ranges and counts
  // must come out of evemu's header lines and libinput's YAML.
  for (const auto* g : {&*evemu, &*yml}) {
    EXPECT_EQ(g->touchpad.x, (evdev::Eje{1200, 5200}));
    EXPECT_EQ(g->touchpad.y, (evdev::Eje{1000, 4000}));
    EXPECT_EQ(g->touchpad.ranuras, 5);
    EXPECT_EQ(g->touchpad.dedosHerramienta, 5);
    EXPECT_FALSE(g->touchpad.semiMultitouch);
  }
  EXPECT_EQ(evemu->touchpad.nombre, "Touchpad de prueba Tramola");
  // The sizes are asserted first because the loop indexes both lists with one counter.
  ASSERT_EQ(evemu->eventos.size(), yml->eventos.size());
  for (std::size_t i = 0; i < evemu->eventos.size(); ++i) {
    const auto& a = evemu->eventos[i];
    const auto& b = yml->eventos[i];
    ASSERT_TRUE(a.type == b.type && a.code == b.code && a.value == b.value &&
                a.input_event_sec == b.input_event_sec && a.input_event_usec == b.input_event_usec)
        << "evento " << i;
  }
  std::string e3;
  // A pad that tracks two fingers, to show that both the slot count and the semi-multitouch
  // property are read from the recording.
  auto semi = leerGrabacion(leer(datos("dos_ranuras.evemu")), e3);
  ASSERT_TRUE(semi) << e3;
  EXPECT_EQ(semi->touchpad.ranuras, 2);
  EXPECT_TRUE(semi->touchpad.semiMultitouch);
}

TEST(LecturaGrabacionTest, UnEventoSeLeeIgualComoLoEscribaEvemuRecordUOtraMano) {
  struct Caso {
    const char* linea;
    bool bien;
  };
  // Blanks, tabs, a trailing comment, a carriage return, and missing or extra leading zeros are
  // tolerated. Five digits of microseconds, characters stuck to the value, a type of more than 16
  // bits and a missing value are not.
  for (const auto& c : std::vector<Caso>{
           {"E: 1.500000 0003 0035 -12", true},
           {"E:  1.500000\t0003 0035 -12 # nota", true},
           {"E: 1.500000 3 35 -0012\r", true},
           {"E: 1.500000 0003 0035 -12 ", true},
           {"E: 1.50000 0003 0035 -12", false},
           {"E: 1.500000 0003 0035 -12x", false},
           {"E: 1.500000 10003 0035 -12", false},
           {"E: 1.500000 0003 0035", false},
       }) {
    std::string error;
    // Three header lines and one good event come first, so the line under test is always the fifth
    // and its event has index 1.
    auto g = leerGrabacion(std::string("A: 2f 0 4 0 0 0\nA: 35 0 100\nA: 36 0 100\n"
                                       "E: 0.000000 0000 0000 0\n") +
                               c.linea + "\n",
                           error);
    ASSERT_EQ(g.has_value(), c.bien) << c.linea << ": " << error;
    if (!g) {
      EXPECT_NE(error.find("línea 5"), std::string::npos) << error;
      // A refused line has no events to compare; going on would dereference an empty result.
      continue;
    }
    ASSERT_EQ(g->eventos.size(), 2u) << c.linea;
    const auto& e = g->eventos[1];
    EXPECT_TRUE(e.input_event_sec == 1 && e.input_event_usec == 500000 && e.type == 3 &&
                e.code == 0x35 && e.value == -12)
        << c.linea;
  }
}

// Hands `texto` out `pedazo` bytes at a time, and checks that the device comes once and first.
class Pedazos final : public DestinoGrabacion {
 public:
  // The text is kept as a view and not copied, so the caller's string must outlive this object.
  Pedazos(std::string_view texto, std::size_t pedazo) : texto_(texto), pedazo_(pedazo) {}
  // Good for one reading: the source consumes `texto_`, and the events gather in `g_`. On failure
  // the part already gathered is discarded.
  std::optional<Grabacion> leer(std::string& error) {
    const FuenteTexto fuente = [&](char* destino, std::size_t n) {
      // The smallest of what is asked for, the piece size and what remains. Ten bytes in pieces of
      // seven go out as 7, 3 and then 0, and the 0 tells the reader that the text has ended.
      n = std::min({n, pedazo_, texto_.size()});
      texto_.copy(destino, n);
      texto_.remove_prefix(n);
      return n;
    };
    if (!leerGrabacion(fuente, *this, error)) return std::nullopt;
    EXPECT_EQ(dispositivos_, 1);
    return g_;
  }
  void dispositivo(FormatoGrabacion formato, const evdev::DescripcionTouchpad& t) override {
    // The touchpad must be known before its events, since their values mean little without the
    // axis ranges.
    EXPECT_TRUE(g_.eventos.empty());
    ++dispositivos_;
    g_.formato = formato;
    g_.touchpad = t;
  }
  void evento(const input_event& e) override {
    EXPECT_EQ(dispositivos_, 1);
    g_.eventos.push_back(e);
  }

 private:
  std::string_view texto_;
  std::size_t pedazo_;
  Grabacion g_;
  int dispositivos_ = 0;
};

TEST(LecturaGrabacionTest, EnPedazosDeCualquierTamanoSeLeeLoMismo) {
  std::vector<std::string> textos;
  for (const char* nombre :
       {"toques.evemu", "deslizamientos.evemu", "deslizamientos.yml", "dos_ranuras.evemu"}) {
    textos.push_back(leer(datos(nombre)));
  }
  // Broken texts take part too: for these the comparison is between the error messages.
  for (const auto& c : kRotas) textos.emplace_back(c.texto);
  // Lines as long as they may be, before the format is known and in the header.
  const std::string largo(kLargoMaximoLinea - 4, 'n');
  // "# ", the filler and "ab" add up to exactly kLargoMaximoLinea bytes, the longest line still
  // accepted; the newline is not counted.
  textos.push_back("# " + largo + "ab\n" + textos[0]);
  // Here "N: ", the filler and the carriage return reach the same limit. The original text is cut
  // at "I:" so that its own name line does not replace the long one.
  textos.push_back("N: " + largo + "\r\n" + textos[0].substr(textos[0].find("I:")));
  for (const auto& texto : textos) {
    std::string error;
    // Reading the text in one go gives the reference; each piece size must match it in result,
    // error and content.
    const auto entera = leerGrabacion(texto, error);
    // Pieces of 1 byte split the characters of several bytes and the line endings, and 70000 is
    // more than the longest line.
    for (std::size_t pedazo : {1, 2, 7, 4096, 70000}) {
      std::string errorPedazos;
      const auto g = Pedazos(texto, pedazo).leer(errorPedazos);
      const auto donde = texto.substr(0, 40) + "… en pedazos de " + std::to_string(pedazo);
      ASSERT_EQ(g.has_value(), entera.has_value()) << donde << ": " << errorPedazos;
      EXPECT_EQ(errorPedazos, error) << donde;
      if (!g) continue;
      EXPECT_EQ(g->formato, entera->formato) << donde;
      EXPECT_EQ(g->touchpad.nombre, entera->touchpad.nombre) << donde;
      EXPECT_TRUE(g->touchpad.x == entera->touchpad.x && g->touchpad.y == entera->touchpad.y &&
                  g->touchpad.ranuras == entera->touchpad.ranuras &&
                  g->touchpad.dedosHerramienta == entera->touchpad.dedosHerramienta &&
                  g->touchpad.semiMultitouch == entera->touchpad.semiMultitouch)
          << donde;
      ASSERT_EQ(g->eventos.size(), entera->eventos.size()) << donde;
      // Compares the events as raw memory in one step. It relies on the equal sizes asserted just
      // above, or it could read past the shorter list.
      EXPECT_EQ(std::memcmp(g->eventos.data(), entera->eventos.data(),
                            g->eventos.size() * sizeof(input_event)),
                0)
          << donde;
    }
  }
  // The long lines were read whole.
  std::string error;
  // The last text added is the one with the long name, so the limit must not have cut the name,
  // nor left the carriage return in it.
  auto g = leerGrabacion(textos.back(), error);
  ASSERT_TRUE(g) << error;
  EXPECT_EQ(g->touchpad.nombre, largo);
  EXPECT_FALSE(g->eventos.empty());
}

const std::vector<std::size_t> kPedazos{1, 2, 7, 8, 4096, 70000};

// `error` is `esperado`, or where that starts with "…", a line's message that ends so.
bool coincide(const std::string& error, const std::string& esperado) {
  if (!esperado.starts_with("…")) return error == esperado;
  // The mark takes several bytes in UTF-8, so its length is measured and not assumed to be 1.
  // These cases leave the line number open and check only that there is one.
  return error.starts_with("línea ") && error.ends_with(esperado.substr(std::strlen("…")));
}

// A small touchpad's recording in each format, with one event at each of `tiempos` (seconds and
// microseconds as written).
using Tiempos = std::vector<std::pair<std::string, std::string>>;
// Must match the lines that evemuCon writes before its first event, because expected line numbers
// are computed from it.
constexpr std::size_t kLineasCabeceraEvemu = 4;
// Seconds and microseconds are pasted in as text, so a case can write a form that a number would
// lose, such as "-0" or a value too large for its type.
std::string evemuCon(const Tiempos& tiempos) {
  std::string s = "N: Touchpad\nA: 2f 0 4 0 0 0\nA: 35 0 100\nA: 36 0 100\n";
  for (const auto& [sec, usec] : tiempos) s += "E: " + sec + "." + usec + " 0003 0035 1\n";
  return s;
}
constexpr std::size_t kLineasCabeceraYaml = 8;
std::string yamlCon(const Tiempos& tiempos) {
  std::string s =
      "devices:\n- evdev:\n    absinfo:\n      47: [0, 4]\n      53: [0, 100]\n"
      "      54: [0, 100]\n  events:\n  - evdev:\n";
  // The same event as evemu's "0003 0035 1", with the code in decimal: 53 is 0x35.
  for (const auto& [sec, usec] : tiempos) s += "    - [" + sec + ", " + usec + ", 3, 53, 1]\n";
  return s;
}

TEST(LecturaGrabacionTest, ElTiempoNoVuelveAtrasNiSaleDeRangoEnNingunFormato) {
  struct Caso {
    const char* caso;
    Tiempos tiempos;
    // Counted from 0 in `tiempos`; the events before it are valid and must be accepted.
    std::size_t malo;  // the event refused
    std::string motivo;
    // Some cases only one format can write: evemu's microseconds have six digits, and YAML's
    // seconds are an integer, -0 being 0.
    bool evemu = true;
    bool yaml = true;
  };
  const std::string antes = "el tiempo 98.840000 es anterior al del evento previo, 99.000000";
  for (const auto& c : std::vector<Caso>{
           {"hacia atrás", {{"99", "000000"}, {"98", "840000"}}, 1, antes},
           {"hacia atrás tras otros",
            {{"1", "0"}, {"99", "0"}, {"99", "0"}, {"98", "840000"}},
            3,
            antes,
            false},
           {"negativo", {{"-1", "000000"}}, 0, "el tiempo es negativo"},
           {"negativo de menos de un segundo",
            {{"0", "000000"}, {"-0", "500000"}},
            1,
            "el tiempo es negativo",
            true,
            false},
           {"el mayor de 64 bits",
            {{"9223372036854775807", "000000"}},
            0,
            "el tiempo 9223372036854775807 s pasa de 4294967295 s"},
           {"uno más que los de 32 bits",
            {{"4294967296", "000000"}},
            0,
            "el tiempo 4294967296 s pasa de 4294967295 s"},
           {"microsegundos de más",
            {{"1", "1000000"}},
            0,
            "los microsegundos (1000000) van de 0 a 999999",
            false},
           {"microsegundos negativos",
            {{"1", "-1"}},
            0,
            "los microsegundos (-1) van de 0 a 999999",
            false},
       }) {
    for (bool evemu : {true, false}) {
      // Skips the format that cannot express the case, such as seven digits of microseconds in
      // evemu or a negative zero in YAML.
      if (evemu ? !c.evemu : !c.yaml) continue;
      const auto texto = evemu ? evemuCon(c.tiempos) : yamlCon(c.tiempos);
      const auto linea = (evemu ? kLineasCabeceraEvemu : kLineasCabeceraYaml) + c.malo + 1;
      const auto esperado = "línea " + std::to_string(linea) + ": " + c.motivo;
      for (std::size_t pedazo : kPedazos) {
        std::string error;
        EXPECT_FALSE(Pedazos(texto, pedazo).leer(error));
        EXPECT_EQ(error, esperado)
            << c.caso << (evemu ? ", evemu" : ", YAML") << ", en pedazos de " << pedazo;
      }
    }
  }
  // The same time twice, and the last second 32 bits hold, are fine.
  for (const auto& texto : {evemuCon({{"4294967295", "999999"}, {"4294967295", "999999"}}),
                            yamlCon({{"4294967295", "999999"}, {"4294967295", "999999"}})}) {
    // 4294967295 is the largest 32-bit value, so this is the limit itself, and equal times show
    // that only going backwards is refused.
    std::string error;
    auto g = leerGrabacion(texto, error);
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(g->eventos.size(), 2u);
  }
}

TEST(LecturaGrabacionTest, ElMotivoYLaLineaNoDependenDeLosPedazos) {
  struct Caso {
    const char* caso;
    std::string texto;
    std::string error;  // whole, or the end of it where it starts with "…"
  };
  auto veces = [](std::size_t n, const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += s;
    return r;
  };
  const std::string yaml = yamlCon({});
  const std::string sobra(kLargoMaximoLinea - 1, 'x');  // with two more, a line too long
  const std::string largo(60000, '7');
  // Where two faults meet, the one reported is fixed: a line of zeros fails for its length, not
  // for the NULs. Long data is quoted by its first 32 characters, here the 1 and 31 sevens. The
  // text of 1100 lines of 1001 bytes passes 1 MiB although none of its lines is too long.
  for (const auto& c : std::vector<Caso>{
           {"línea larga al comienzo", "# " + sobra + "\nN: x\n",
            "línea 1: la línea pasa de 64 KiB"},
           {"una línea de ceros", std::string(200000, '\0'), "línea 1: la línea pasa de 64 KiB"},
           {"línea larga en evemu", evemuCon({}) + "N:" + sobra + "\nE: 0.000000 0 0 0\n",
            "línea 5: la línea pasa de 64 KiB"},
           {"línea larga en YAML", yaml + "#" + sobra + "x\n", "línea 9: la línea pasa de 64 KiB"},
           {"un carácter de control en la línea 2001",
            "devices:\n" + veces(1999, "  # c\n") + "  - \x01\n",
            "línea 2001: carácter no admitido (U+0001)"},
           {"un NUL tras los comentarios del comienzo",
            veces(2000, "# c\n") + std::string("devices: \0\n", 11),
            "línea 2001: carácter no admitido (U+0000)"},
           {"un retorno de carro suelto", "devices:\n  # a\rb\n",
            "línea 2: carácter no admitido (U+000D)"},
           {"un salto de línea de Unicode", "devices:\n  # a\xC2\x85\n",
            "línea 2: carácter no admitido (U+0085)"},
           {"UTF-8 cortado", "devices:\n  # a\xC3\n", "línea 2: UTF-8 mal formado"},
           {"UTF-8 demasiado largo", "devices:\n  # \xC0\x80\n", "línea 2: UTF-8 mal formado"},
           {"una lista sin cerrar", "devices: [\n", "línea 2: falta un valor"},
           {"un tabulador", "devices:\n\t- a\n", "línea 2: un carácter que no puede empezar nada"},
           {"un número largo", yaml + "    - [0, 0, 3, 53, 1" + largo + "]\n",
            "línea 9: \"1" + largo.substr(0, 31) + "…\" no es un número entero"},
           {"un eje largo",
            "devices:\n- evdev:\n    absinfo:\n      " + largo.substr(0, 1000) + ": [0, 4]\n",
            "línea 4: \"" + largo.substr(0, 32) + "…\" no es un código de eje"},
           {"un texto de más de un MiB",
            "devices:\n- evdev:\n    name: \"" + veces(1100, sobra.substr(0, 1000) + "\n") + "\"\n",
            "…: un dato pasa de 1 MiB"},
           {"anidado hondo",
            "devices:\n- evdev:\n    otra: " + veces(70, "[") + veces(70, "]") + "\n",
            "línea 3: más de 64 niveles anidados"},
           // Numbers past the line where a NUL waits: read whole, the parser used to decode
           // as far as the NUL before it saw them.
           {"demasiados números antes de un NUL",
            "devices:\n- evdev:\n    properties: [" + veces(40, "1, ") + "1]\n" +
                std::string("\0\n", 2),
            "línea 3: demasiados números"},
       }) {
    // The message must be the same at each size, including the pieces of 1 byte, where the fault
    // arrives long after the line began.
    for (std::size_t pedazo : kPedazos) {
      std::string error;
      EXPECT_FALSE(Pedazos(c.texto, pedazo).leer(error));
      EXPECT_TRUE(coincide(error, c.error))
          << c.caso << ", en pedazos de " << pedazo << ": " << error;
    }
  }
}

TEST(LecturaGrabacionTest, UnTextoSinFinSeRechazaSinLeerloNiGuardarlo) {
  struct Caso {
    const char* caso;
    std::string comienzo;
    std::string repetido;  // forever after
    std::string error;
  };
  for (const auto& c : std::vector<Caso>{
           {"ceros", "", std::string(1, '\0'), "línea 1: la línea pasa de 64 KiB"},
           {"una línea de evemu", "N: Touchpad\nN: ", "n", "línea 2: la línea pasa de 64 KiB"},
           {"un texto de YAML", "devices:\n- evdev:\n    name: \"", "un nombre muy largo\n",
            "…: un dato pasa de 1 MiB"},
       }) {
    // Hands out the text; after 64 MiB it stops, so a reader that would hold it all fails.
    std::size_t dados = 0;
    const FuenteTexto fuente = [&](char* destino, std::size_t n) {
      // The zero is written as std::size_t because the two returns of the lambda must have the
      // same type.
      if (dados >= (std::size_t{64} << 20)) return std::size_t{0};
      for (std::size_t i = 0; i < n; ++i, ++dados) {
        // First the opening text, then the repeated one over and over: the remainder of the
        // division picks the byte, so the text has no end of its own.
        destino[i] = dados < c.comienzo.size()
                         ? c.comienzo[dados]
                         : c.repetido[(dados - c.comienzo.size()) % c.repetido.size()];
      }
      return n;
    };
    // Throws away what it receives, so the memory used is the reader's and not the test's.
    struct : DestinoGrabacion {
      void dispositivo(FormatoGrabacion, const evdev::DescripcionTouchpad&) override {}
      void evento(const input_event&) override {}
    } nada;
    std::string error;
    EXPECT_FALSE(leerGrabacion(fuente, nada, error)) << c.caso;
    EXPECT_TRUE(coincide(error, c.error)) << c.caso << ": " << error;
    // Less than 2 MiB handed out means the reader stopped soon after a limit of 64 KiB or 1 MiB,
    // well before the source dries up at 64 MiB.
    EXPECT_LT(dados, std::size_t{2} << 20) << c.caso;
  }
}

}  // namespace
}  // namespace tramola::grabacion
