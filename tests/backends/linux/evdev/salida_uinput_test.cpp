#include "backends/linux/evdev/salida_uinput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "backends/linux/evdev/dispositivo_uinput.h"
#include "backends/linux/evdev/eleccion_salida.h"
#include "backends/posix/utiles_posix.h"
#include "backends/sim/escritorio.h"
#include "engine/acciones_gestos.h"
#include "engine/acciones_teclas.h"
#include "platform/teclado.h"

namespace tramola::linux_ {
namespace {

using posix::prueba::CarpetaTemporal;
using posix::prueba::RegistroMemoria;

input_event evento(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor);

// Keeps the events instead of writing them; `fallo` makes every write fail with that errno.
class GrabadorEvdev final : public DestinoEvdev {
 public:
  int escribir(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) override {
    if (fallo != 0) return -fallo;
    eventos.push_back(evento(tipo, codigo, valor));
    return 0;
  }
  std::vector<input_event> eventos;
  int fallo = 0;
};

input_event evento(std::uint16_t tipo, std::uint16_t codigo, std::int32_t valor) {
  input_event e{};
  e.type = tipo;
  e.code = codigo;
  e.value = valor;
  return e;
}

// Key or button changes, each followed by its frame's end.
std::vector<input_event> secuencia(std::initializer_list<std::pair<std::uint16_t, int>> cambios) {
  std::vector<input_event> r;
  for (auto [codigo, valor] : cambios) {
    r.push_back(evento(EV_KEY, codigo, valor));
    r.push_back(evento(EV_SYN, SYN_REPORT, 0));
  }
  return r;
}

// Tramola's actions with the virtual device's output in place of the platform's events.
struct Banco {
  Banco() : salida(grabador, registro) {}
  GrabadorEvdev grabador;
  RegistroMemoria registro;
  SalidaUinput salida;
  sim::Escritorio escritorio;
  AccionesGestos gestos{salida, escritorio.dock};
  AccionesTeclas teclas{salida, escritorio.espacio, registro, escritorio.dock};
};

struct AccionSalida {
  std::string nombre;
  std::function<void(Banco&)> ejecutar;
  std::vector<input_event> esperado;
};

// Every action of Tramola that posts events: the gestures' (each media key that some gesture
// sends, as the engine lists them by having words for them) and the keys' ("@" and the Finder's
// keys).
std::vector<AccionSalida> accionesQuePublican() {
  namespace tm = tecla_multimedia;
  std::vector<AccionSalida> r = {
      {"click del medio", [](Banco& b) { b.gestos.ejecutar(ClickMedio{}); },
       secuencia({{BTN_MIDDLE, 1}, {BTN_MIDDLE, 0}})},
      {"arroba: Mayúsculas y 2", [](Banco& b) { b.teclas.escribirArroba(); },
       secuencia({{KEY_LEFTSHIFT, 1}, {KEY_2, 1}, {KEY_2, 0}, {KEY_LEFTSHIFT, 0}})},
      {"Finder: renombrar con Retorno",
       [](Banco& b) { publicarPulsacion(b.salida, KEY_ENTER, 0, 0); },
       secuencia({{KEY_ENTER, 1}, {KEY_ENTER, 0}})},
      {"Finder: abrir con ⌘↓", [](Banco& b) { publicarPulsacion(b.salida, KEY_DOWN, kSuper, 0); },
       secuencia({{KEY_LEFTMETA, 1}, {KEY_DOWN, 1}, {KEY_DOWN, 0}, {KEY_LEFTMETA, 0}})},
      {"navegador: recargar con ⌘R",
       [](Banco& b) { publicarPulsacion(b.salida, KEY_R, kSuper, u'r'); },
       secuencia({{KEY_LEFTMETA, 1}, {KEY_R, 1}, {KEY_R, 0}, {KEY_LEFTMETA, 0}})},
  };
  const std::pair<std::uint32_t, std::uint16_t> medios[] = {
      {tm::kSubirVolumen, KEY_VOLUMEUP},      {tm::kBajarVolumen, KEY_VOLUMEDOWN},
      {tm::kSubirBrillo, KEY_BRIGHTNESSUP},   {tm::kBajarBrillo, KEY_BRIGHTNESSDOWN},
      {tm::kReproducirPausar, KEY_PLAYPAUSE}, {tm::kSiguiente, KEY_NEXTSONG},
      {tm::kAnterior, KEY_PREVIOUSSONG},
  };
  for (std::uint32_t tipo = 0; tipo <= KEY_MAX; ++tipo) {
    const AccionGesto accion = TeclaMultimedia{tipo};
    if (palabrasAccion(accion).empty()) continue;
    auto m = std::find_if(std::begin(medios), std::end(medios),
                          [&](const auto& p) { return p.first == tipo; });
    // A media key a gesture sends with no row here: the row is missing, with its kernel code.
    const std::uint16_t codigo = m == std::end(medios) ? 0 : m->second;
    r.push_back({std::string(palabrasAccion(accion)),
                 [accion](Banco& b) { b.gestos.ejecutar(accion); },
                 secuencia({{codigo, 1}, {codigo, 0}})});
  }
  return r;
}

std::string texto(const std::vector<input_event>& eventos) {
  std::string r;
  for (const auto& e : eventos) {
    r +=
        std::to_string(e.type) + ":" + std::to_string(e.code) + "=" + std::to_string(e.value) + " ";
  }
  return r;
}

TEST(SalidaUinputTest, CadaAccionEscribePresionSueltaYFinDeCuadroEnOrdenYNadaMas) {
  for (const auto& a : accionesQuePublican()) {
    SCOPED_TRACE(a.nombre);
    Banco b;
    a.ejecutar(b);
    EXPECT_EQ(texto(b.grabador.eventos), texto(a.esperado));
    EXPECT_TRUE(b.registro.lineas.empty()) << b.registro.lineas.front();
  }
}

// The kernel drops the events of a code the device did not declare: every code any action writes
// is declared, and the device declares no key or button for writing that no action writes.
TEST(SalidaUinputTest, LaDescripcionDeclaraExactamenteLosCodigosQueEscribenLasAcciones) {
  const auto& d = descripcionTramola();
  EXPECT_EQ(d.nombre, "Tramola");
  std::set<std::pair<std::uint16_t, std::uint16_t>> escritos, declarados, paraClasificar;
  for (const auto& c : d.escritos) declarados.insert({c.tipo, c.codigo});
  for (const auto& c : d.paraClasificar) paraClasificar.insert({c.tipo, c.codigo});
  for (const auto& a : accionesQuePublican()) {
    Banco b;
    a.ejecutar(b);
    for (const auto& e : b.grabador.eventos) {
      if (e.type == EV_SYN) continue;
      escritos.insert({e.type, e.code});
      EXPECT_TRUE(declarados.count({e.type, e.code}))
          << a.nombre << " escribe el código " << e.code << ", que el dispositivo no declara";
    }
  }
  for (const auto& c : declarados) {
    EXPECT_TRUE(escritos.count(c)) << "declarado y nunca escrito: " << c.second;
    EXPECT_FALSE(paraClasificar.count(c)) << c.second;
  }
  // What makes udev and libinput see a mouse, so that the middle button reaches the pointer.
  EXPECT_TRUE(paraClasificar.count({EV_KEY, BTN_LEFT}));
  EXPECT_TRUE(paraClasificar.count({EV_REL, REL_X}) && paraClasificar.count({EV_REL, REL_Y}));
}

Evento tecla(std::uint32_t tipo, std::int32_t codigo, Modificadores mods, char16_t c = 0) {
  Evento e;
  e.tipo = tipo;
  e.tecla = codigo;
  e.modificadores = mods;
  if (c) e.texto = std::u16string(1, c);
  return e;
}

// What cannot be written is not written, and said once.
TEST(SalidaUinputTest, LoQueNoSePuedeEscribirNoSeEscribeYSeDiceUnaVez) {
  namespace te = tipo_evento;
  struct Caso {
    const char* nombre;
    std::vector<Evento> eventos;
    std::vector<input_event> esperado;
    const char* enLaLinea;
  };
  const Caso casos[] = {
      {"una tecla multimedia que ningún gesto envía",
       {eventoTeclaMultimedia(KEY_EJECTCD, true)},
       {},
       "no declara el código 161"},
      {"una tecla fuera de los códigos del núcleo",
       {tecla(te::kTeclaAbajo, -1, 0)},
       {},
       "sin código del núcleo"},
      {"fn como tecla", {tecla(te::kTeclaAbajo, KEY_FN, 0)}, {}, "no declara el código 464"},
      {"una letra fuera del teclado de EE. UU.",
       {tecla(te::kTeclaAbajo, KEY_N, 0, u'ñ')},
       {},
       "para el carácter 241"},
      // The key goes out without the modifier no action uses.
      {"⌥ no está declarada",
       {tecla(te::kTeclaAbajo, KEY_R, kAlt | kSuper),
        tecla(te::kTeclaArriba, KEY_R, kAlt | kSuper)},
       secuencia({{KEY_LEFTMETA, 1}, {KEY_R, 1}, {KEY_R, 0}, {KEY_LEFTMETA, 0}}),
       "no declara el código 56"},
      {"un botón que el núcleo no tiene",
       {[] {
         Evento e;
         e.tipo = te::kOtroAbajo;
         e.boton = 40;
         return e;
       }()},
       {},
       "sin código del núcleo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    GrabadorEvdev g;
    RegistroMemoria r;
    SalidaUinput s(g, r);
    for (int vez = 0; vez < 2; ++vez) {
      for (const auto& e : c.eventos) s.publicar(e, UbicacionTap::hid);
    }
    auto esperado = c.esperado;
    esperado.insert(esperado.end(), c.esperado.begin(), c.esperado.end());
    EXPECT_EQ(texto(g.eventos), texto(esperado));
    ASSERT_EQ(r.lineas.size(), 1u);
    EXPECT_NE(r.lineas[0].find(c.enLaLinea), std::string::npos) << r.lineas[0];
  }
}

TEST(SalidaUinputTest, UnFalloAlEscribirSeDiceUnaVezHastaQueVuelveAAndar) {
  GrabadorEvdev g;
  RegistroMemoria r;
  SalidaUinput s(g, r);
  sim::Escritorio escritorio;
  AccionesGestos gestos(s, escritorio.dock);
  g.fallo = ENODEV;
  gestos.ejecutar(ClickMedio{});
  gestos.ejecutar(ClickMedio{});
  ASSERT_EQ(r.lineas.size(), 1u);
  EXPECT_NE(r.lineas[0].find("no se pudo escribir en el dispositivo virtual"), std::string::npos);
  g.fallo = 0;
  gestos.ejecutar(ClickMedio{});
  EXPECT_EQ(g.eventos.size(), 4u);
  g.fallo = EIO;
  gestos.ejecutar(ClickMedio{});
  EXPECT_EQ(r.lineas.size(), 2u);
}

// Without an X display, no tap; the click goes where the pointer is, so the position is only a
// formality and never stops the click.
TEST(SalidaUinputTest, SinPantallaXNoHayTapsYLaPosicionNoDetieneElClick) {
  GrabadorEvdev g;
  RegistroMemoria r;
  SalidaUinput s(g, r);
  EXPECT_EQ(s.crearTap(UbicacionTap::hid, OpcionTap::soloEscucha, ~0ull,
                       [](std::uint32_t, const Evento&) { return Veredicto::pasar; }),
            nullptr);
  EXPECT_TRUE(s.posicionPuntero().has_value());
}

// With an X display the keys go through it (its keymap, its marks for Tramola's own keys), and
// only buttons and media keys through the virtual device.
TEST(SalidaUinputTest, ConPantallaXLasTeclasVanPorXYLosBotonesPorElDispositivo) {
  struct EventosAnotados final : Eventos {
    std::vector<Evento> publicados;
    ManijaTap crearTap(UbicacionTap, OpcionTap, std::uint64_t, CallbackTap) override {
      return nullptr;
    }
    void publicar(const Evento& e, UbicacionTap) override { publicados.push_back(e); }
    std::optional<Punto> posicionPuntero() override { return Punto{}; }
  } x;
  GrabadorEvdev g;
  RegistroMemoria r;
  SalidaUinput s(g, r, &x);
  sim::Escritorio escritorio;
  AccionesGestos gestos(s, escritorio.dock);
  gestos.ejecutar(ClickMedio{});
  EXPECT_EQ(g.eventos.size(), 4u);
  EXPECT_TRUE(x.publicados.empty());
  Evento e;
  e.tipo = tipo_evento::kTeclaAbajo;
  e.modificadores = kSuper;
  e.tecla = KEY_R;
  s.publicar(e, UbicacionTap::hid);
  e.tipo = tipo_evento::kTeclaArriba;
  s.publicar(e, UbicacionTap::hid);
  EXPECT_EQ(x.publicados.size(), 2u);
  EXPECT_EQ(g.eventos.size(), 4u);
}

TEST(EleccionSalidaTest, ElDispositivoVirtualAntesQueXTestYCadaRazonEnLaLinea) {
  const std::string sinUinput = "no existe /dev/uinput (cargá el módulo)";
  const std::string sinX = "no hay pantalla X11";
  struct Caso {
    const char* nombre;
    std::string sinUinput, sinXTest;
    Salida salida;
    std::vector<std::string> enLaLinea;
  };
  const Caso casos[] = {
      {"las dos: uinput, que llega también a Wayland", "", "", Salida::uinput, {"Wayland"}},
      {"solo uinput (Wayland o consola)", "", sinX, Salida::uinput, {"uinput"}},
      {"solo XTest: dice por qué no uinput",
       sinUinput,
       "",
       Salida::xtest,
       {"solo a programas de X11", sinUinput}},
      {"ninguna: dice las dos razones", sinUinput, sinX, Salida::ninguna, {sinUinput, sinX}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto e = elegirSalida(c.sinUinput, c.sinXTest);
    EXPECT_EQ(e.salida, c.salida);
    EXPECT_TRUE(e.linea.starts_with("Tramola: ")) << e.linea;
    for (const auto& parte : c.enLaLinea) {
      EXPECT_NE(e.linea.find(parte), std::string::npos) << e.linea;
    }
  }
}

TEST(DispositivoUinputTest, SinNodoUinputOConUnoQueNoLoEsDiceQueFaltaYComoArreglarlo) {
  CarpetaTemporal carpeta;
  const std::string falta = carpeta.ruta() + "/uinput";
  std::string error;
  EXPECT_EQ(DispositivoUinput::crear(descripcionTramola(), error, falta.c_str()), nullptr);
  EXPECT_NE(error.find("no existe " + falta), std::string::npos) << error;
  EXPECT_NE(error.find("modprobe uinput"), std::string::npos) << error;

  const std::string archivo = carpeta.ruta() + "/comun";
  ::close(::open(archivo.c_str(), O_CREAT | O_WRONLY, 0600));
  error.clear();
  EXPECT_EQ(DispositivoUinput::crear(descripcionTramola(), error, archivo.c_str()), nullptr);
  EXPECT_NE(error.find("no se pudo crear el dispositivo virtual"), std::string::npos) << error;
}

// The whole path through the kernel, where /dev/uinput can be written: the device appears with its
// name and its codes, and a media key posted through it is read back from its event node.
TEST(DispositivoUinputTest, ElDispositivoDelNucleoEntregaLoQueSePublica) {
  if (::access(DispositivoUinput::kRuta, W_OK) != 0) {
    GTEST_SKIP() << "no se puede escribir en /dev/uinput en esta máquina";
  }
  std::string error;
  auto d = DispositivoUinput::crear(descripcionTramola(), error);
  ASSERT_TRUE(d) << error;
  ASSERT_FALSE(d->nodo().empty());
  int fd = -1;
  for (int i = 0; i < 200 && fd < 0; ++i) {  // udev makes the node a moment after the device
    fd = ::open(d->nodo().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ::usleep(10000);
  }
  ASSERT_GE(fd, 0) << d->nodo();
  libevdev* lector = nullptr;
  ASSERT_EQ(libevdev_new_from_fd(fd, &lector), 0);
  EXPECT_STREQ(libevdev_get_name(lector), "Tramola");
  for (const auto& c : descripcionTramola().escritos) {
    EXPECT_TRUE(libevdev_has_event_code(lector, c.tipo, c.codigo)) << c.codigo;
  }
  RegistroMemoria r;
  SalidaUinput s(*d, r);
  sim::Escritorio escritorio;
  AccionesGestos(s, escritorio.dock).teclaMultimedia(tecla_multimedia::kSubirVolumen);
  std::vector<input_event> leidos;
  pollfd p{fd, POLLIN, 0};
  while (leidos.size() < 4 && ::poll(&p, 1, 2000) > 0) {
    input_event e;
    while (libevdev_next_event(lector, LIBEVDEV_READ_FLAG_NORMAL, &e) ==
           LIBEVDEV_READ_STATUS_SUCCESS) {
      leidos.push_back(e);
    }
  }
  libevdev_free(lector);
  ::close(fd);
  EXPECT_EQ(texto(leidos), texto(secuencia({{KEY_VOLUMEUP, 1}, {KEY_VOLUMEUP, 0}})));
}

}  // namespace
}  // namespace tramola::linux_
