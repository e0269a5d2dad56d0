#include "backends/posix/bucle_posix.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tramola::posix {
namespace {

constexpr std::int64_t kNsPorSegundo = 1'000'000'000;
// Far enough to mean "never" and small enough that adding it to a monotonic time cannot overflow.
constexpr double kPlazoMaximoSegundos = 1e9;
// Descriptors taken from epoll per pass; more ready ones stay ready for the next pass.
constexpr int kListosPorPasada = 32;

std::int64_t ahoraNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPorSegundo + ts.tv_nsec;
}

std::int64_t duracionNs(double segundos) {
  if (!(segundos > 0)) return 0;  // also NaN
  if (segundos > kPlazoMaximoSegundos) segundos = kPlazoMaximoSegundos;
  return static_cast<std::int64_t>(std::ceil(segundos * 1e9));
}

void avisar(const std::string& linea) {
  std::string s = linea + "\n";
  ssize_t r;
  do {
    r = ::write(STDERR_FILENO, s.data(), s.size());
  } while (r < 0 && errno == EINTR);
}

void ejecutarProtegido(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    avisar(std::string("Tramola: una tarea terminó con una excepción: ") + e.what());
  } catch (...) {
    avisar("Tramola: una tarea terminó con una excepción desconocida");
  }
}

void morir(const char* que) {
  avisar(std::string("Tramola: no se pudo crear el bucle principal (") + que +
         "): " + std::strerror(errno));
  std::abort();
}

class ColaSeriePosix final : public ColaSerie {
 public:
  explicit ColaSeriePosix(const std::string& etiqueta) : hilo_([this] { trabajar(); }) {
    // Linux takes at most 15 bytes; a longer name would be refused whole.
    pthread_setname_np(hilo_.native_handle(), etiqueta.substr(0, 15).c_str());
  }

  ~ColaSeriePosix() override {
    std::deque<Tarea> sinEmpezar;
    {
      std::lock_guard l(m_);
      cerrando_ = true;
      sinEmpezar.swap(tareas_);
    }
    hay_.notify_one();
    hilo_.join();
  }

  void publicar(Tarea tarea) override {
    {
      std::lock_guard l(m_);
      tareas_.push_back(std::move(tarea));
    }
    hay_.notify_one();
  }

 private:
  void trabajar() {
    for (;;) {
      Tarea t;
      {
        std::unique_lock l(m_);
        hay_.wait(l, [this] { return cerrando_ || !tareas_.empty(); });
        if (cerrando_) return;
        t = std::move(tareas_.front());
        tareas_.pop_front();
      }
      ejecutarProtegido(t);
    }
  }

  std::mutex m_;
  std::condition_variable hay_;
  std::deque<Tarea> tareas_;
  bool cerrando_ = false;
  std::thread hilo_;  // last: it starts once the rest is built
};

}  // namespace

struct BuclePosix::Estado {
  using Clave = std::pair<std::int64_t, std::uint64_t>;  // deadline, posting order

  struct Temporizador {
    Tarea tarea;
    std::int64_t intervalo = 0;
    bool vigente = true;          // under m
    std::optional<Clave> enCola;  // under m; none while running or after it was dropped
  };
  struct Pendiente {
    Tarea tarea;                                 // one-shot tasks
    std::shared_ptr<Temporizador> temporizador;  // repeating timers
  };
  struct Vigia {
    int fd = -1;
    std::shared_ptr<std::function<void()>> alPoderLeer;
  };
  using Cola = std::map<Clave, Pendiente>;

  // The epoll set holds the eventfd, the timerfd and every watched descriptor, so that it reads
  // ready exactly when a pass has something to do.
  int epollFd = -1;
  int eventoFd = -1;
  int relojFd = -1;
  std::atomic<bool> detenido{false};
  std::int64_t armadoA = -1;  // loop thread only: the deadline the timerfd holds, -1 when none

  std::mutex m;
  std::uint64_t orden = 0;
  Cola cola;
  std::uint64_t siguienteVigia = 1;
  std::map<std::uint64_t, Vigia> vigias;
  std::map<int, int> vigiasPorFd;  // under m: the watches of each descriptor in the epoll set

  Estado() {
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0) morir("epoll");
    eventoFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (eventoFd < 0) morir("eventfd");
    relojFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (relojFd < 0) morir("timerfd");
    if (agregar(eventoFd) != 0 || agregar(relojFd) != 0) morir("epoll_ctl");
  }
  ~Estado() {
    ::close(eventoFd);
    ::close(relojFd);
    ::close(epollFd);
  }

  // 0, or the error of epoll_ctl.
  int agregar(int fd) const {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    return epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) == 0 ? 0 : errno;
  }

  void despertar() const {
    std::uint64_t uno = 1;
    ssize_t r;
    do {
      r = ::write(eventoFd, &uno, sizeof uno);
    } while (r < 0 && errno == EINTR);
    // EAGAIN means the counter is already huge: the loop is awake anyway.
  }

  // Under m.
  void encolar(std::int64_t vence, Pendiente p) {
    Clave clave{vence, orden++};
    if (p.temporizador) p.temporizador->enCola = clave;
    cola.emplace(clave, std::move(p));
  }

  // A deadline already past makes the timerfd ready at once.
  void armar(std::int64_t vence) {
    if (vence == armadoA) return;
    itimerspec its{};
    if (vence >= 0) {
      its.it_value.tv_sec = static_cast<time_t>(vence / kNsPorSegundo);
      its.it_value.tv_nsec = static_cast<long>(vence % kNsPorSegundo);
      // All zeros would disarm instead of firing at once.
      if (its.it_value.tv_sec == 0 && its.it_value.tv_nsec == 0) its.it_value.tv_nsec = 1;
    }
    timerfd_settime(relojFd, TFD_TIMER_ABSTIME, &its, nullptr);
    armadoA = vence;
  }

  // One pass: wait up to `milisegundos` (-1: without end) for the epoll set, call back the
  // watched descriptors that are ready, run what is due, and arm the timerfd for what comes next.
  void pasada(int milisegundos);
  void atenderDescriptores(const std::vector<int>& listos);
  void correrVencidas();
};

void BuclePosix::Estado::pasada(int milisegundos) {
  epoll_event listos[kListosPorPasada];
  int n = epoll_wait(epollFd, listos, kListosPorPasada, milisegundos);
  std::vector<int> vigilados;
  for (int i = 0; i < n; ++i) {
    int fd = listos[i].data.fd;
    if (fd == eventoFd) {
      std::uint64_t cuenta;
      while (::read(eventoFd, &cuenta, sizeof cuenta) < 0 && errno == EINTR) {
      }
    } else if (fd == relojFd) {
      std::uint64_t expiraciones;
      while (::read(relojFd, &expiraciones, sizeof expiraciones) < 0 && errno == EINTR) {
      }
      armadoA = -1;
    } else {
      vigilados.push_back(fd);
    }
  }
  if (!vigilados.empty()) atenderDescriptores(vigilados);
  correrVencidas();
  std::int64_t siguiente = -1;
  {
    std::lock_guard l(m);
    if (!cola.empty()) siguiente = cola.begin()->first.first;
  }
  armar(siguiente);
}

// The watches of the ready descriptors as they were when the pass began, in the order they were
// made.
void BuclePosix::Estado::atenderDescriptores(const std::vector<int>& listos) {
  std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> llamadas;
  {
    std::lock_guard l(m);
    for (const auto& [id, v] : vigias) {
      for (int fd : listos) {
        if (v.fd == fd) llamadas.emplace_back(id, v.alPoderLeer);
      }
    }
  }
  for (const auto& [id, f] : llamadas) {
    {
      // Dropped by an earlier callback of this same pass: not called any more.
      std::lock_guard l(m);
      if (!vigias.contains(id)) continue;
    }
    ejecutarProtegido(*f);
  }
}

// What is due now and was posted before this point: a task that posts again waits for the next
// pass, so descriptors are looked at in between.
void BuclePosix::Estado::correrVencidas() {
  auto ahora = ahoraNs();
  std::uint64_t tope;
  {
    std::lock_guard l(m);
    tope = orden;
  }
  for (;;) {
    Cola::node_type nodo;
    std::shared_ptr<Temporizador> t;
    {
      std::lock_guard l(m);
      auto it = cola.begin();
      if (it == cola.end() || it->first.first > ahora || it->first.second >= tope) break;
      nodo = cola.extract(it);
      t = nodo.mapped().temporizador;
      if (t) t->enCola.reset();
    }
    if (!t) {
      ejecutarProtegido(nodo.mapped().tarea);
      continue;
    }
    ejecutarProtegido(t->tarea);
    std::lock_guard l(m);
    if (!t->vigente) continue;
    auto siguiente = nodo.key().first + t->intervalo;
    auto despues = ahoraNs();
    if (siguiente <= despues) siguiente = despues + t->intervalo;
    nodo.key() = {siguiente, orden++};
    t->enCola = nodo.key();
    cola.insert(std::move(nodo));
  }
}

BuclePosix::BuclePosix() : estado_(std::make_shared<Estado>()) {}

BuclePosix::~BuclePosix() {
  // Tasks are destroyed outside the lock: their captures may drop handles of this same loop.
  Estado::Cola cola;
  std::map<std::uint64_t, Estado::Vigia> vigias;
  {
    std::lock_guard l(estado_->m);
    cola.swap(estado_->cola);
    vigias.swap(estado_->vigias);
  }
}

void BuclePosix::publicar(Tarea tarea) {
  publicarTras(0, std::move(tarea));
}

void BuclePosix::publicarTras(double segundos, Tarea tarea) {
  auto vence = ahoraNs() + duracionNs(segundos);
  {
    std::lock_guard l(estado_->m);
    estado_->encolar(vence, Estado::Pendiente{std::move(tarea), nullptr});
  }
  estado_->despertar();
}

Suscripcion BuclePosix::temporizadorRepetido(double intervalo, Tarea tarea) {
  auto t = std::make_shared<Estado::Temporizador>();
  t->tarea = std::move(tarea);
  t->intervalo = std::max<std::int64_t>(duracionNs(intervalo), 1);
  {
    std::lock_guard l(estado_->m);
    estado_->encolar(ahoraNs() + t->intervalo, Estado::Pendiente{nullptr, t});
  }
  estado_->despertar();
  std::weak_ptr<Estado> debil = estado_;
  return Suscripcion([debil, t] {
    auto e = debil.lock();
    if (!e) return;
    Estado::Cola::node_type quitado;
    {
      std::lock_guard l(e->m);
      t->vigente = false;
      if (t->enCola) quitado = e->cola.extract(*t->enCola);
      t->enCola.reset();
    }
  });
}

std::unique_ptr<ColaSerie> BuclePosix::crearColaSerie(const std::string& etiqueta) {
  return std::make_unique<ColaSeriePosix>(etiqueta);
}

Suscripcion BuclePosix::vigilar(int fd, std::function<void()> alPoderLeer) {
  std::uint64_t id;
  {
    std::lock_guard l(estado_->m);
    // Already in the set for another watch of the same descriptor: that one serves both.
    if (int error = estado_->agregar(fd); error != 0 && error != EEXIST) {
      avisar("Tramola: no se puede vigilar el descriptor " + std::to_string(fd) + ": " +
             std::strerror(error));
      return {};
    }
    ++estado_->vigiasPorFd[fd];
    id = estado_->siguienteVigia++;
    estado_->vigias.emplace(
        id, Estado::Vigia{fd, std::make_shared<std::function<void()>>(std::move(alPoderLeer))});
  }
  std::weak_ptr<Estado> debil = estado_;
  return Suscripcion([debil, id] {
    auto e = debil.lock();
    if (!e) return;
    decltype(e->vigias)::node_type quitado;
    {
      std::lock_guard l(e->m);
      quitado = e->vigias.extract(id);
      if (!quitado) return;
      int fd = quitado.mapped().fd;
      if (--e->vigiasPorFd[fd] == 0) {
        e->vigiasPorFd.erase(fd);
        // Fails harmlessly when the descriptor was closed first: epoll dropped it already.
        epoll_ctl(e->epollFd, EPOLL_CTL_DEL, fd, nullptr);
      }
    }
  });
}

void BuclePosix::ejecutar() {
  while (!estado_->detenido.exchange(false)) vuelta(-1);
}

void BuclePosix::detener() {
  estado_->detenido = true;
  estado_->despertar();
}

bool BuclePosix::ejecutarHasta(const std::function<bool()>& condicion, double plazoSegundos) {
  auto limite = ahoraNs() + duracionNs(plazoSegundos);
  for (;;) {
    if (condicion()) return true;
    auto falta = limite - ahoraNs();
    if (falta <= 0) return false;
    auto ms = (falta + 999'999) / 1'000'000;
    vuelta(static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max())));
  }
}

int BuclePosix::descriptor() const {
  return estado_->epollFd;
}

void BuclePosix::atender() {
  vuelta(0);
}

void BuclePosix::vuelta(int milisegundos) {
  estado_->pasada(milisegundos);
}

}  // namespace tramola::posix
