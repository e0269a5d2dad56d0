/*
 * Runs one thread that sleeps in epoll over the touchpads, a wake-up eventfd and an optional
 * outside descriptor, and turns device events into contact frames for the receivers. epoll carries
 * device ids, not pointers, so correr() passes an id to atender(), which looks it up again under
 * m_. That lock also guards the calls that add, remove or redirect devices from other threads.
 */
#include "backends/linux/evdev/lector_toques.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tramola::linux_ {
namespace {

// epoll's data for the two descriptors that are no device.
constexpr std::uint64_t kDespertador = ~std::uint64_t{0};
// The two highest 64-bit values are taken; a device with either as its id would never reach
// atender().
constexpr std::uint64_t kOtro = ~std::uint64_t{0} - 1;

void observar(int epoll, int fd, std::uint64_t dato) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = dato;
  epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
}

}  // namespace

LectorToques::LectorToques(int otro, std::function<void()> alPoderLeer)
    : otro_(otro), alPoderLeerOtro_(std::move(alPoderLeer)) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  despertador_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  observar(epoll_, despertador_, kDespertador);
  if (otro_ >= 0) observar(epoll_, otro_, kOtro);
  lote_.reserve(256);
  // Started last, since the thread uses the descriptors and the buffer at once.
  hilo_ = std::thread([this] { correr(); });
}

LectorToques::~LectorToques() {
  // Cleared before the write, so the woken thread finds it false; without the write it could sleep
  // in epoll_wait() forever.
  seguir_ = false;
  std::uint64_t uno = 1;
  [[maybe_unused]] auto r = ::write(despertador_, &uno, sizeof uno);
  hilo_.join();
  {
    std::lock_guard l(m_);
    while (!entradas_.empty()) quitarBajoCerrojo(entradas_.begin()->first);
  }
  ::close(despertador_);
  ::close(epoll_);
}

void LectorToques::agregar(DispositivoMT d, std::unique_ptr<OrigenEventos> origen,
                           const evdev::DescripcionTouchpad& descripcion) {
  std::lock_guard l(m_);
  // Adding an id again replaces its entry, with a fresh assembler.
  quitarBajoCerrojo(d.id);
  const int fd = origen->descriptor();
  entradas_.emplace(d.id, Entrada{std::move(origen), evdev::EnsambladorToques(descripcion)});
  observar(epoll_, fd, d.id);
}

void LectorToques::quitar(DispositivoMT d) {
  std::lock_guard l(m_);
  quitarBajoCerrojo(d.id);
}

// Needs m_ held by the caller. atender() uses this instead of quitar(), which would lock the same
// non-recursive mutex twice. An unknown id does nothing.
void LectorToques::quitarBajoCerrojo(std::uintptr_t id) {
  auto it = entradas_.find(id);
  if (it == entradas_.end()) return;
  // Before the erase, which destroys the origin that gives the descriptor.
  epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.origen->descriptor(), nullptr);
  entradas_.erase(it);
}

void LectorToques::fijarReceptor(DispositivoMT d, ReceptorCuadros* receptor) {
  std::lock_guard l(m_);
  // Receivers are kept apart from entradas_, so one can be set before its device is added and
  // stays set after it is removed.
  if (receptor) {
    receptores_[d.id] = receptor;
  } else {
    receptores_.erase(d.id);
  }
}

bool LectorToques::leyendo(DispositivoMT d) {
  std::lock_guard l(m_);
  return entradas_.contains(d.id);
}

void LectorToques::correr() {
  epoll_event listos[16];
  while (seguir_.load()) {
    int n = epoll_wait(epoll_, listos, 16, -1);
    if (n < 0 && errno != EINTR) return;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t dato = listos[i].data.u64;
      if (dato == kDespertador) {
        // Reading resets the eventfd's counter, or epoll would report it ready again at once.
        std::uint64_t cuenta;
        [[maybe_unused]] auto r = ::read(despertador_, &cuenta, sizeof cuenta);
      } else if (dato == kOtro) {
        alPoderLeerOtro_();
      } else {
        atender(static_cast<std::uintptr_t>(dato));
      }
    }
  }
}

// The lock is held while frames are delivered, so quitar() and fijarReceptor() return only once
// no frame is on its way; the receiver never waits for anything, so it is held briefly.
void LectorToques::atender(std::uintptr_t id) {
  std::lock_guard l(m_);
  auto it = entradas_.find(id);
  if (it == entradas_.end()) return;  // removed since epoll reported it
  Entrada& e = it->second;
  lote_.clear();
  const auto lectura = e.origen->leer(lote_);
  auto r = receptores_.find(id);
  ReceptorCuadros* receptor = r == receptores_.end() ? nullptr : r->second;
  for (const auto& ev : lote_) {
    // The assembler is fed first even without a receiver, so its contacts stay in step and a
    // receiver set in mid-touch gets the right fingers.
    if (!e.ensamblador.procesar(ev) || !receptor) continue;
    const auto c = e.ensamblador.cuadro();
    receptor->alRecibirCuadro(DispositivoMT{id}, c.dedos, c.marcaTiempo);
  }
  if (lectura == OrigenEventos::Lectura::desaparecio) {
    // Unplugged with fingers down: the touch ends here, or the engine would wait for a lift that
    // never comes.
    const auto c = e.ensamblador.cuadro();
    if (receptor && !c.dedos.empty())
      receptor->alRecibirCuadro(DispositivoMT{id}, {}, c.marcaTiempo);
    // Last, because it destroys the entry `e` refers to.
    quitarBajoCerrojo(id);
  }
}

}  // namespace tramola::linux_
