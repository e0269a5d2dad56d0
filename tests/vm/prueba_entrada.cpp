// In the guest: tramola-entrada with a uinput keyboard that plays the user, cliente_entrada as
// the application, and the service's virtual keyboard read back. Each check prints "bien: ..."
// or ends the program with "mal: ..." and status 1.
//   prueba_entrada TRAMOLA_ENTRADA CLIENTE_ENTRADA
#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "entrada/protocolo_entrada.h"

namespace {

constexpr const char* kSocket = "/run/tramola-entrada-prueba.sock";
constexpr const char* kRegistroServicio = "/tmp/entrada.log";
constexpr const char* kRegistroCliente = "/tmp/cliente.log";

std::string servicio, cliente;
pid_t pidServicio = -1, pidCliente = -1;
libevdev_uinput* usuario = nullptr;  // the keyboard the user types on
std::string nodoUsuario;

double ahora() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string archivo(const char* ruta) {
  std::ifstream f(ruta);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

[[noreturn]] void mal(const std::string& que) {
  std::printf("mal: %s\n--- registro del servicio:\n%s--- registro del cliente:\n%s", que.c_str(),
              archivo(kRegistroServicio).c_str(), archivo(kRegistroCliente).c_str());
  std::fflush(stdout);
  if (pidCliente > 0) kill(pidCliente, SIGKILL);
  if (pidServicio > 0) kill(pidServicio, SIGKILL);
  std::exit(1);
}

void bien(const std::string& que) {
  std::printf("bien: %s\n", que.c_str());
  std::fflush(stdout);
}

pid_t arrancar(std::vector<std::string> args, const char* salida) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(salida, O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> v;
    for (auto& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    execv(v[0], v.data());
    _exit(127);
  }
  return pid;
}

void matar(pid_t& pid, int senal) {
  if (pid <= 0) return;
  kill(pid, senal);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

void arrancarServicio() {
  pidServicio = arrancar(
      {servicio, "--socket", kSocket, "--sin-logind", "--grupo", "root", "--aplicacion", cliente},
      kRegistroServicio);
  for (double hasta = ahora() + 20; access(kSocket, F_OK) != 0; usleep(50000)) {
    if (ahora() > hasta) mal("tramola-entrada no abrió su socket");
  }
}

// `tardio`: it asks for its keys only on SIGUSR1.
void arrancarCliente(bool tardio = false) {
  if (tardio) {
    pidCliente = arrancar({cliente, kSocket, "--teclas-tras-usr1"}, kRegistroCliente);
  } else {
    pidCliente = arrancar({cliente, kSocket}, kRegistroCliente);
  }
}

// Whether somebody else holds the keyboard at `nodo`: our own grab fails. One that succeeds is
// let go at once.
bool agarradoPorOtro(const std::string& nodo) {
  const int fd = open(nodo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) mal("no se pudo abrir " + nodo);
  const bool otro = ioctl(fd, EVIOCGRAB, 1) != 0;
  if (!otro) ioctl(fd, EVIOCGRAB, 0);
  close(fd);
  return otro;
}

void esperarAgarre(bool agarrado, double segundos, const std::string& que) {
  for (double hasta = ahora() + segundos; agarradoPorOtro(nodoUsuario) != agarrado; usleep(20000)) {
    if (ahora() > hasta) mal(que);
  }
}

// The event node of the device named `nombre`, waiting for it to appear.
std::string nodoDe(const std::string& nombre) {
  for (double hasta = ahora() + 10; ahora() < hasta; usleep(50000)) {
    DIR* d = opendir("/dev/input");
    while (dirent* e = d ? readdir(d) : nullptr) {
      if (std::strncmp(e->d_name, "event", 5) != 0) continue;
      const std::string nodo = std::string("/dev/input/") + e->d_name;
      const int fd = open(nodo.c_str(), O_RDONLY | O_NONBLOCK);
      char n[256] = {};
      if (fd >= 0 && ioctl(fd, EVIOCGNAME(sizeof n), n) >= 0 && nombre == n) {
        close(fd);
        closedir(d);
        return nodo;
      }
      if (fd >= 0) close(fd);
    }
    if (d) closedir(d);
  }
  mal("no apareció el dispositivo " + nombre);
}

// The virtual keyboard, read on a thread of its own: presses and releases, in order, with when
// they were read.
struct Lectura {
  int codigo, valor;
  double cuando;
};
class Lector {
 public:
  explicit Lector(const std::string& nodo) {
    fd_ = open(nodo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd_ < 0) mal("no se pudo abrir el teclado virtual " + nodo);
    hilo_ = std::thread([this] {
      while (!fin_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        input_event evs[64];
        const ssize_t n = read(fd_, evs, sizeof evs);
        const double t = ahora();
        std::lock_guard<std::mutex> l(m_);
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof evs[0]); ++i) {
          if (evs[i].type == EV_SYN && evs[i].code == SYN_DROPPED) perdidos_ = true;
          if (evs[i].type == EV_KEY && evs[i].value != 2) {
            leidas_.push_back({evs[i].code, evs[i].value, t});
          }
        }
      }
    });
  }
  ~Lector() {
    fin_ = true;
    hilo_.join();
    close(fd_);
  }
  int fd() const { return fd_; }
  std::size_t cuantas() {
    std::lock_guard<std::mutex> l(m_);
    return leidas_.size();
  }
  // What was read since the last call, waiting until `cuantas` came or `segundos` passed, and a
  // little more to catch any extra.
  std::vector<Lectura> tomar(std::size_t cuantas, double segundos, bool masTarde = true) {
    for (double hasta = ahora() + segundos; ahora() < hasta; usleep(masTarde ? 5000 : 100)) {
      std::lock_guard<std::mutex> l(m_);
      if (leidas_.size() >= cuantas) break;
    }
    if (masTarde) usleep(100000);
    std::lock_guard<std::mutex> l(m_);
    if (perdidos_) mal("el lector del teclado virtual perdió eventos (SYN_DROPPED)");
    std::vector<Lectura> v;
    v.swap(leidas_);
    return v;
  }

 private:
  int fd_;
  std::atomic<bool> fin_{false};
  std::mutex m_;
  std::vector<Lectura> leidas_;
  bool perdidos_ = false;
  std::thread hilo_;
};

std::string pulso(int codigo, bool abajo) {
  std::string s(1, abajo ? '+' : '-');
  s += std::to_string(codigo);
  return s;
}

std::string texto(const std::vector<Lectura>& v) {
  std::string s;
  for (const auto& l : v) {
    if (!s.empty()) s += ' ';
    s += pulso(l.codigo, l.valor != 0);
  }
  return s;
}

void tecla(int k, int valor) {
  libevdev_uinput_write_event(usuario, EV_KEY, static_cast<unsigned>(k), valor);
  libevdev_uinput_write_event(usuario, EV_SYN, SYN_REPORT, 0);
}
void pulsar(int k) {
  tecla(k, 1);
}
void soltar(int k) {
  tecla(k, 0);
}
void tocar(int k) {
  pulsar(k);
  soltar(k);
}

void ver(Lector& lector, const std::string& esperado, const std::string& que, double segundos = 2) {
  const std::size_t cuantas =
      esperado.empty() ? 0 : std::count(esperado.begin(), esperado.end(), ' ') + 1;
  const auto visto =
      texto(lector.tomar(cuantas == 0 ? 1000000 : cuantas, cuantas == 0 ? 0.4 : segundos));
  if (visto != esperado) mal(que + ": salió «" + visto + "» y se esperaba «" + esperado + "»");
  bien(que);
}

bool clienteDijo(const std::string& linea, double segundos) {
  for (double hasta = ahora() + segundos; ahora() < hasta; usleep(20000)) {
    if (archivo(kRegistroCliente).find(linea) != std::string::npos) return true;
  }
  return false;
}

void crearUsuario() {
  libevdev* d = libevdev_new();
  libevdev_set_name(d, "Teclado de prueba");
  libevdev_set_id_bustype(d, BUS_USB);
  libevdev_enable_event_type(d, EV_KEY);
  for (unsigned k = 1; k < 256; ++k) libevdev_enable_event_code(d, EV_KEY, k, nullptr);
  libevdev_enable_event_type(d, EV_LED);
  libevdev_enable_event_code(d, EV_LED, LED_CAPSL, nullptr);
  libevdev_enable_event_code(d, EV_LED, LED_NUML, nullptr);
  if (libevdev_uinput_create_from_device(d, LIBEVDEV_UINPUT_OPEN_MANAGED, &usuario) != 0) {
    mal("no se pudo crear el teclado de prueba en /dev/uinput");
  }
  libevdev_free(d);
  nodoUsuario = libevdev_uinput_get_devnode(usuario);
  const int fd = libevdev_uinput_get_fd(usuario);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Let udev tag it as a keyboard before the service looks.
  usleep(500000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Uso: prueba_entrada TRAMOLA_ENTRADA CLIENTE_ENTRADA\n");
    return 2;
  }
  servicio = argv[1];
  cliente = argv[2];
  signal(SIGPIPE, SIG_IGN);
  crearUsuario();
  arrancarServicio();
  Lector lector(nodoDe("Tramola teclado virtual"));
  if (agarradoPorOtro(nodoUsuario)) mal("sin aplicación, el teclado ya estaba agarrado");
  bien("sin aplicación, nadie agarra el teclado");

  // Another binary is refused before it is read; the client is let in and the keyboard held.
  {
    std::string error;
    const int fd = tramola::protocolo_entrada::conectar(kSocket, error);
    if (fd < 0) mal(error);
    send(fd, tramola::protocolo_entrada::hola().data(), 9, 0);
    pollfd p{fd, POLLIN, 0};
    char b[64];
    if (poll(&p, 1, 3000) != 1 || recv(fd, b, sizeof b, 0) > 0) {
      mal("un cliente que no es la aplicación no fue cortado sin respuesta");
    }
    close(fd);
    if (archivo(kRegistroServicio).find("se rechaza al cliente") == std::string::npos) {
      mal("el rechazo no quedó en el registro");
    }
    bien("otro ejecutable: cortado sin respuesta, y anotado");
  }
  // An application with nothing to decide (on X11 Tramola only posts through the service) holds
  // no keyboard: keys reach the desktop from the real one. Its keys asked for while one is held,
  // the keyboard is grabbed once that key is up.
  arrancarCliente(true);
  for (double hasta = ahora() + 10;
       archivo(kRegistroServicio).find("aplicación conectada") == std::string::npos;
       usleep(20000)) {
    if (ahora() > hasta) mal("el cliente no se conectó");
  }
  tocar(KEY_A);
  ver(lector, "", "conectada sin teclas: nada pasa por el teclado virtual");
  if (agarradoPorOtro(nodoUsuario)) mal("conectada sin teclas, el teclado quedó agarrado");
  pulsar(KEY_LEFTSHIFT);
  kill(pidCliente, SIGUSR1);
  usleep(500000);
  if (agarradoPorOtro(nodoUsuario)) mal("pedidas las teclas con Mayús abajo, se agarró el teclado");
  soltar(KEY_LEFTSHIFT);
  esperarAgarre(true, 10, "pedidas las teclas y soltada Mayús, el teclado no quedó agarrado");
  bien("sin teclas no se agarra; con teclas, cuando no queda ninguna abajo");
  // The guest's own AT keyboard is held too.
  if (!clienteDijo("estado 2 0", 5)) mal("el cliente no supo que hay dos teclados agarrados");
  bien("la aplicación conectada: el teclado agarrado, y ella lo sabe");

  tocar(KEY_A);
  ver(lector, "+30 -30", "una tecla común pasa una vez");
  // How long a key takes from the user's keyboard to the virtual one, emulated CPU and all:
  // a passed key, and one of interest answered "pass" by the application.
  for (int k : {KEY_A, KEY_F4}) {
    std::vector<double> esperas;
    for (int i = 0; i < 200; ++i) {
      const double antes = ahora();
      pulsar(k);
      const auto v = lector.tomar(1, 2, false);
      if (v.size() != 1) mal("medición: salió «" + texto(v) + "»");
      esperas.push_back(v[0].cuando - antes);
      soltar(k);
      lector.tomar(1, 2, false);
    }
    std::sort(esperas.begin(), esperas.end());
    std::printf("medido: %s p50 %.0f µs, p99 %.0f µs (200 pulsaciones, CPU emulada)\n",
                k == KEY_A ? "tecla que pasa" : "tecla de interés que pasa por veredicto",
                esperas[100] * 1e6, esperas[198] * 1e6);
  }
  tocar(KEY_F4);
  tocar(KEY_F3);
  tocar(KEY_B);
  ver(lector, "+62 -62 +48 -48", "F4 pasa por veredicto, F3 se traga, lo demás en orden");
  // Super still held when the text is typed is pressed again after it.
  pulsar(KEY_LEFTMETA);
  tocar(KEY_2);
  ver(lector, "+125 -125 +100 +16 -16 -100 +125", "Super+2 escribe AltGr+Q en su lugar");
  soltar(KEY_LEFTMETA);
  ver(lector, "-125", "y Super se suelta después");
  pulsar(KEY_CAPSLOCK);
  ver(lector, "+58 -58", "Bloq Mayús cambia al pulsarse");
  soltar(KEY_CAPSLOCK);
  ver(lector, "", "y su soltar no sale");

  // The desktop lights Caps Lock on the virtual keyboard: the real one lights too.
  {
    input_event led[2] = {};
    led[0].type = EV_LED;
    led[0].code = LED_CAPSL;
    led[0].value = 1;
    led[1].type = EV_SYN;
    led[1].code = SYN_REPORT;
    if (write(lector.fd(), led, sizeof led) != sizeof led) mal("no se pudo escribir el LED");
    bool visto = false;
    for (double hasta = ahora() + 3; !visto && ahora() < hasta; usleep(10000)) {
      input_event e{};
      while (read(libevdev_uinput_get_fd(usuario), &e, sizeof e) == sizeof e) {
        if (e.type == EV_LED && e.code == LED_CAPSL && e.value == 1) visto = true;
      }
    }
    if (!visto) mal("el LED de Bloq Mayús no llegó al teclado real");
    bien("el LED sigue al teclado virtual");
  }

  // A keyboard plugged in with a key held is grabbed only once the key is up: the desktop, which
  // saw the press, gets its release.
  {
    libevdev* d = libevdev_new();
    libevdev_set_name(d, "Teclado enchufado");
    libevdev_set_id_bustype(d, BUS_USB);
    libevdev_enable_event_type(d, EV_KEY);
    for (unsigned k = 1; k < 256; ++k) libevdev_enable_event_code(d, EV_KEY, k, nullptr);
    libevdev_uinput* otro = nullptr;
    if (libevdev_uinput_create_from_device(d, LIBEVDEV_UINPUT_OPEN_MANAGED, &otro) != 0) {
      mal("no se pudo crear el segundo teclado");
    }
    libevdev_free(d);
    // Held before the service can have looked at it.
    libevdev_uinput_write_event(otro, EV_KEY, KEY_Z, 1);
    libevdev_uinput_write_event(otro, EV_SYN, SYN_REPORT, 0);
    auto registro = [] { return archivo(kRegistroServicio); };
    std::string visto = "(";
    visto += libevdev_uinput_get_devnode(otro);
    visto += ')';
    for (double hasta = ahora() + 10; registro().find(visto) == std::string::npos; usleep(20000)) {
      if (ahora() > hasta) mal("el servicio no vio el teclado enchufado");
    }
    usleep(300000);
    if (registro().find("teclado agarrado: Teclado enchufado") != std::string::npos) {
      mal("el teclado enchufado con una tecla abajo fue agarrado");
    }
    libevdev_uinput_write_event(otro, EV_KEY, KEY_Z, 0);
    libevdev_uinput_write_event(otro, EV_SYN, SYN_REPORT, 0);
    for (double hasta = ahora() + 5;
         registro().find("teclado agarrado: Teclado enchufado") == std::string::npos;
         usleep(20000)) {
      if (ahora() > hasta) mal("soltada la tecla, el teclado enchufado no fue agarrado");
    }
    libevdev_uinput_write_event(otro, EV_KEY, KEY_X, 1);
    libevdev_uinput_write_event(otro, EV_SYN, SYN_REPORT, 0);
    libevdev_uinput_write_event(otro, EV_KEY, KEY_X, 0);
    libevdev_uinput_write_event(otro, EV_SYN, SYN_REPORT, 0);
    ver(lector, "+45 -45", "un teclado enchufado con una tecla abajo se agarra cuando se suelta");
    libevdev_uinput_destroy(otro);
    for (double hasta = ahora() + 5;
         registro().find("teclado quitado: Teclado enchufado") == std::string::npos;
         usleep(20000)) {
      if (ahora() > hasta) mal("el servicio no dejó el teclado desenchufado");
    }
  }

  // A stopped application holding a press: the keys after it come out at the deadline, in order.
  kill(pidCliente, SIGSTOP);
  const double antes = ahora();
  pulsar(KEY_F3);
  tocar(KEY_A);
  tocar(KEY_B);
  soltar(KEY_F3);
  {
    const auto v = lector.tomar(6, 3);
    if (texto(v) != "+61 +30 -30 +48 -48 -61") {
      mal("con la aplicación detenida salió «" + texto(v) + "»");
    }
    const double espera = v.front().cuando - antes;
    if (espera > 0.3 + 0.2)
      mal("con la aplicación detenida la tecla esperó " + std::to_string(espera) + " s");
    bien("con la aplicación detenida las teclas salen al plazo, en orden (" +
         std::to_string(static_cast<int>(espera * 1000)) + " ms)");
  }
  kill(pidCliente, SIGCONT);
  if (!clienteDijo("vencido", 5)) mal("el cliente no recibió el aviso de plazo vencido");
  usleep(300000);

  // A flood with keys of interest mixed in arrives whole and in order.
  {
    std::string esperado;
    std::size_t escritas = 0;  // events expected so far
    auto agregar = [&](const std::string& s) {
      if (!esperado.empty()) esperado += ' ';
      esperado += s;
      escritas += static_cast<std::size_t>(std::count(s.begin(), s.end(), ' ')) + 1;
    };
    constexpr int kTeclas = 5000;
    const int letras[] = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_A, KEY_S, KEY_D, KEY_F};
    for (int i = 0; i < kTeclas; ++i) {
      if (i % 500 == 250) {
        pulsar(KEY_LEFTMETA);
        tocar(KEY_2);
        soltar(KEY_LEFTMETA);
        // Super is pressed again only if its release had not come yet: either is right.
        agregar("+125 -125 +100 +16 -16 -100");
      } else if (i % 500 == 499) {
        tocar(KEY_F3);
      } else {
        const int k = letras[i % 10];
        tocar(k);
        agregar(pulso(k, true));
        agregar(pulso(k, false));
      }
      // At most 16 taps in flight: the kernel's buffer of a keyboard holds a few dozen events,
      // and past it drops them (SYN_DROPPED) whoever reads, this test's reader included.
      for (double hasta = ahora() + 5; lector.cuantas() + 64 < escritas; usleep(200)) {
        if (ahora() > hasta) mal("la inundación se atascó tras " + std::to_string(i) + " teclas");
      }
      if (i % 4 == 3) usleep(2000);
    }
    const std::size_t cuantas = std::count(esperado.begin(), esperado.end(), ' ') + 1;
    auto visto = texto(lector.tomar(cuantas, 60));
    for (std::size_t i; (i = visto.find("-100 +125 -125")) != std::string::npos;) {
      visto.erase(i + 4, 10);
    }
    if (visto != esperado) {
      std::size_t i = 0;
      while (i < visto.size() && i < esperado.size() && visto[i] == esperado[i]) ++i;
      mal("la inundación de " + std::to_string(kTeclas) +
          " teclas llegó distinta desde el carácter " + std::to_string(i) + ": «" +
          visto.substr(i > 40 ? i - 40 : 0, 120) + "» en vez de «" +
          esperado.substr(i > 40 ? i - 40 : 0, 120) + "»");
    }
    bien("5000 teclas con Super+2 y F3 mezcladas llegan completas y en orden");
  }

  // The panic chord with the application stopped frees the keyboard.
  kill(pidCliente, SIGSTOP);
  pulsar(KEY_F3);
  pulsar(KEY_BACKSPACE);
  pulsar(KEY_ESC);
  pulsar(KEY_ENTER);
  esperarAgarre(false, 2, "el acorde de pánico no soltó el teclado");
  ver(lector, "+61 +14 +1 -1 -14 -61", "el acorde de pánico suelta el teclado y todas sus teclas");
  for (int k : {KEY_ENTER, KEY_ESC, KEY_BACKSPACE, KEY_F3}) soltar(k);
  kill(pidCliente, SIGCONT);
  if (!clienteDijo("estado 0 1", 5)) mal("el cliente no supo del acorde de pánico");
  if (archivo(kRegistroServicio).find("acorde de pánico") == std::string::npos) {
    mal("el acorde de pánico no quedó en el registro");
  }
  bien("el acorde queda anotado y la aplicación lo sabe");

  // SIGKILL of the application with a press waiting: it passes, and the keyboard is free.
  matar(pidCliente, SIGKILL);
  arrancarCliente();
  esperarAgarre(true, 10, "la aplicación reconectada no volvió a agarrar el teclado");
  lector.tomar(0, 0.2);
  kill(pidCliente, SIGSTOP);
  pulsar(KEY_F3);
  tocar(KEY_A);
  usleep(50000);
  matar(pidCliente, SIGKILL);
  esperarAgarre(false, 2, "muerta la aplicación, el teclado siguió agarrado");
  ver(lector, "+61 +30 -30 -61", "muerta la aplicación, lo retenido pasa y el teclado queda libre");
  soltar(KEY_F3);

  // SIGKILL of the service: the kernel lets the keyboard go with its descriptor.
  arrancarCliente();
  esperarAgarre(true, 10, "la aplicación reconectada no volvió a agarrar el teclado");
  matar(pidServicio, SIGKILL);
  esperarAgarre(false, 2, "muerto el servicio, el teclado siguió agarrado");
  bien("muerto el servicio con SIGKILL, el teclado queda libre");
  matar(pidCliente, SIGKILL);
  return 0;
}
