/*
 * Runs MultitouchLinux without udev or hardware: a fixed list stands in for the touchpads present,
 * and a pipe for the one that can be opened. A test loads the engine, takes its device list,
 * registers the receiver and starts the device, in that order, then writes input_event records
 * into the pipe. The frames arrive on another thread, so the receiver keeps atomics and the test
 * polls them. The last two tests need no engine: they check which nodes count as touchpads and how
 * a failed open is told.
 */
#include "backends/linux/evdev/multitouch_linux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "backends/posix/utiles_posix.h"
#include "evdev/eventos_evdev.h"

namespace tramola::linux_ {
namespace {

using evdev::prueba::Flujo;
using posix::prueba::RegistroMemoria;

// A touchpad whose events are written into a pipe; closing the write end unplugs it.
class OrigenTuberia final : public OrigenEventos {
 public:
  explicit OrigenTuberia(int fd) : fd_(fd) {}
  ~OrigenTuberia() override { ::close(fd_); }
  int descriptor() const override { return fd_; }
  // Drains the pipe until it has no more to give. EAGAIN is the normal way out, so the read end
  // must be non-blocking; a read of 0 bytes, once the write end is closed, means unplugged, as
  // does an error other than EAGAIN. Events read before that stay in the batch.
  Lectura leer(std::vector<input_event>& lote) override {
    for (;;) {
      input_event e;
      auto n = ::read(fd_, &e, sizeof e);
      if (n == sizeof e) {
        lote.push_back(e);
      } else if (n < 0 && errno == EAGAIN) {
        return Lectura::bien;
      } else {
        return Lectura::desaparecio;
      }
    }
  }

 private:
  int fd_;
};

class FuenteFija final : public FuenteTouchpads {
 public:
  bool iniciar(std::string& error) override {
    error = falla;
    return falla.empty();
  }
  std::vector<TouchpadPresente> presentes() override { return lista; }
  // No descriptor to watch: a change to the list announces nothing and shows when presentes() is
  // asked again.
  int descriptorCambios() const override { return -1; }
  void atenderCambios() override {}
  std::vector<TouchpadPresente> lista;
  std::string falla;  // what iniciar() says, failing; empty: it does not fail
};

// Counts frames and fingers as they arrive on the reader thread.
class Receptor final : public ReceptorCuadros {
 public:
  void alRecibirCuadro(DispositivoMT, std::span<const Dedo> dedos, double) noexcept override {
    cuadros.fetch_add(1);
    ultimaCantidad.store(static_cast<int>(dedos.size()));
  }
  std::atomic<int> cuadros{0};
  // -1 until a first frame comes, to tell that from 0, a frame with no fingers.
  std::atomic<int> ultimaCantidad{-1};
};

// Polls for about 5 s (500 tries, 10 ms apart), since frames come from another thread; returns as
// soon as the condition holds.
bool esperar(const std::function<bool()>& condicion) {
  for (int i = 0; i < 500; ++i) {
    if (condicion()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class MultitouchLinuxTest : public ::testing::Test {
 protected:
  MultitouchLinuxTest() {
    auto f = std::make_unique<FuenteFija>();
    fuente = f.get();
    fuente->lista = {{"/dev/input/event7", "Touchpad A"}, {"/dev/input/event9", "Touchpad B"}};
    // Stands in for opening the node: event9 is refused with EACCES and gets no origin, while
    // event7 gets the read end of a new pipe. The fixture keeps the write end, to type events and
    // to unplug.
    multitouch.emplace(registro, std::move(f), [this](const std::string& ruta) {
      AperturaTouchpad a;
      if (ruta == "/dev/input/event9") {
        a.error = EACCES;
        return a;
      }
      int tubo[2];
      EXPECT_EQ(::pipe2(tubo, O_CLOEXEC | O_NONBLOCK), 0);
      escritura = tubo[1];
      a.origen = std::make_unique<OrigenTuberia>(tubo[0]);
      a.descripcion = evdev::prueba::touchpadComun();
      return a;
    });
  }
  ~MultitouchLinuxTest() override {
    // Members are destroyed in reverse order, so the receiver would go before the engine that
    // calls it. Resetting the engine here ends it while the receiver and the log still exist.
    multitouch.reset();
    // It is -1 when no touchpad was opened or when the test has already closed it to unplug.
    if (escritura >= 0) ::close(escritura);
  }

  void escribir(const std::vector<input_event>& eventos) {
    ASSERT_EQ(::write(escritura, eventos.data(), eventos.size() * sizeof(input_event)),
              static_cast<ssize_t>(eventos.size() * sizeof(input_event)));
  }

  RegistroMemoria registro;
  // Borrowed: the engine owns the source, so this is valid only while the engine lives.
  FuenteFija* fuente;
  std::optional<MultitouchLinux> multitouch;
  int escritura = -1;
  Receptor receptor;
  std::string motivo;
};

// Without udev there is nothing to list: the reason is the engine's one line, and the next try,
// once udev answers, loads.
TEST_F(MultitouchLinuxTest, SinUdevNoCargaYDiceQueNoPuedeBuscarTouchpads) {
  fuente->falla = "udev no responde";
  EXPECT_FALSE(multitouch->cargar(motivo));
  EXPECT_EQ(motivo, "no se pueden buscar touchpads: udev no responde");
  // After a failed load there is no list at all, rather than an empty one.
  EXPECT_EQ(multitouch->crearListaDispositivos(), nullptr);
  fuente->falla.clear();
  EXPECT_TRUE(multitouch->cargar(motivo));
  EXPECT_EQ(multitouch->crearListaDispositivos()->cantidad(), 2u);
}

TEST_F(MultitouchLinuxTest, LeeLosQuePuedeYExplicaUnaVezLosQueNo) {
  ASSERT_TRUE(multitouch->cargar(motivo));
  auto lista = multitouch->crearListaDispositivos();
  ASSERT_EQ(lista->cantidad(), 2u);
  // Every device is registered and started twice: the second try must not add another line to the
  // log for the one that cannot be read.
  for (int vez = 0; vez < 2; ++vez) {
    for (std::size_t i = 0; i < lista->cantidad(); ++i) {
      multitouch->registrarCallbackCuadros(lista->dispositivo(i), receptor);
      multitouch->iniciarDispositivo(lista->dispositivo(i));
    }
  }
  EXPECT_TRUE(multitouch->leyendo(lista->dispositivo(0)));
  EXPECT_FALSE(multitouch->leyendo(lista->dispositivo(1)));
  ASSERT_EQ(registro.lineas.size(), 1u);
  EXPECT_NE(registro.lineas[0].find("/dev/input/event9 (Touchpad B)"), std::string::npos);
  EXPECT_NE(registro.lineas[0].find("grupo input"), std::string::npos);

  // Three fingers before a single syn make one frame, so the count is 1 and the fingers are 3.
  escribir(Flujo{}.dedo(0, 1, 100, 100).dedo(1, 2, 300, 100).dedo(2, 3, 500, 100).syn(1).eventos);
  EXPECT_TRUE(esperar([&] { return receptor.cuadros.load() == 1; }));
  EXPECT_EQ(receptor.ultimaCantidad.load(), 3);

  // Unplugged with the fingers down: the touch ends, and the device is let go.
  ::close(std::exchange(escritura, -1));
  EXPECT_TRUE(esperar([&] { return !multitouch->leyendo(lista->dispositivo(0)); }));
  // The second frame was never written to the pipe: the engine adds it, with no fingers, to close
  // the touch.
  EXPECT_EQ(receptor.cuadros.load(), 2);
  EXPECT_EQ(receptor.ultimaCantidad.load(), 0);
}

TEST_F(MultitouchLinuxTest, SinReceptorNoLlegaNada) {
  ASSERT_TRUE(multitouch->cargar(motivo));
  auto lista = multitouch->crearListaDispositivos();
  auto d = lista->dispositivo(0);
  multitouch->registrarCallbackCuadros(d, receptor);
  multitouch->iniciarDispositivo(d);
  escribir(Flujo{}.dedo(0, 1, 100, 100).syn(1).eventos);
  EXPECT_TRUE(esperar([&] { return receptor.cuadros.load() == 1; }));
  multitouch->desregistrarCallbackCuadros(d, receptor);
  // The finger is lifted after the receiver has left, so neither this frame nor the stop may reach
  // it and the count stays at 1.
  escribir(Flujo{}.soltar(0).syn(2).eventos);
  multitouch->detenerDispositivo(d);
  EXPECT_FALSE(multitouch->leyendo(d));
  EXPECT_EQ(receptor.cuadros.load(), 1);
}

TEST_F(MultitouchLinuxTest, LaListaSigueALosQueSeEnchufanYDesenchufan) {
  ASSERT_TRUE(multitouch->cargar(motivo));
  auto antes = multitouch->crearListaDispositivos();
  // Touchpad B goes with the engine already loaded; the next list must ask the source again, and
  // the earlier list stays usable.
  fuente->lista.pop_back();
  auto despues = multitouch->crearListaDispositivos();
  ASSERT_EQ(despues->cantidad(), 1u);
  // A node keeps its id.
  EXPECT_EQ(despues->dispositivo(0), antes->dispositivo(0));
}

TEST(TouchpadsUdevTest, SoloNodosDeEventosMarcadosComoTouchpad) {
  EXPECT_TRUE(esTouchpadEvdev("/dev/input/event3", "1"));
  // The mark alone is not enough: mouseN nodes do not speak evdev. A null path or a null mark is
  // also a no.
  EXPECT_FALSE(esTouchpadEvdev("/dev/input/mouse1", "1"));
  EXPECT_FALSE(esTouchpadEvdev("/dev/input/event3", "0"));
  EXPECT_FALSE(esTouchpadEvdev("/dev/input/event3", nullptr));
  EXPECT_FALSE(esTouchpadEvdev(nullptr, "1"));
}

TEST(TouchpadEvdevTest, UnArchivoQueNoEsDispositivoNoSeAbre) {
  posix::prueba::CarpetaTemporal tmp;
  std::string ruta = tmp.ruta() + "/event0";
  // A plain file opens without trouble but does not answer as an evdev device, so the failure must
  // still carry an error code.
  posix::prueba::escribirArchivo(ruta, "no soy un touchpad");
  auto a = abrirTouchpadEvdev(ruta);
  EXPECT_FALSE(a.origen);
  EXPECT_NE(a.error, 0);
  // With an empty name the line goes from the path straight to the colon, without the parentheses
  // that hold a known name.
  auto linea = lineaTouchpadIlegible(ruta, "", a);
  EXPECT_TRUE(linea.starts_with("Tramola: no se pudo abrir el touchpad " + ruta + ": ")) << linea;
}

}  // namespace
}  // namespace tramola::linux_
