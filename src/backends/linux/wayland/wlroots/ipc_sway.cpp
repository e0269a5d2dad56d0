/*
 * Talks to sway over one non-blocking Unix socket. pedir() and leerEventos() both append what they
 * receive to entrada_, and sacarMensaje() cuts whole messages off its front, so a message may come
 * in pieces or several in one read. rota_ marks a stream that can't be relied on any more; nothing
 * here clears it, and pedir() then returns none at once, so going on takes a new connection from
 * abrir().
 */
#include "backends/linux/wayland/wlroots/ipc_sway.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tramola::linux_ {

namespace {

constexpr std::string_view kMagia = "i3-ipc";
// The magic's 6 bytes, then 4 of length and 4 of type: the payload starts at byte 14.
constexpr std::size_t kCabecera = kMagia.size() + 8;
// Beyond any tree sway sends: a length past it is a broken stream, not a message to wait for.
constexpr std::uint32_t kMensajeMaximo = 64U << 20;

int restante(std::chrono::steady_clock::time_point limite) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite -
                                                                  std::chrono::steady_clock::now())
                .count();
  // Never negative, which poll() would take as waiting without limit. Less than a millisecond left
  // truncates to 0, and poll() then only looks.
  return ms > 0 ? static_cast<int>(ms) : 0;
}

}  // namespace

std::unique_ptr<IpcSway> IpcSway::abrir(const std::string& ruta, std::string& motivo) {
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  // The path must leave room for its terminating null: with Linux's 108-byte sun_path, 107
  // characters fit and 108 do not.
  if (ruta.empty() || ruta.size() >= sizeof dir.sun_path) {
    motivo = "la ruta del socket de sway (SWAYSOCK) no sirve: «" + ruta + "»";
    return nullptr;
  }
  std::memcpy(dir.sun_path, ruta.c_str(), ruta.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) {
    motivo = "no se pudo conectar con sway en " + ruta + " (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // Window titles and the power to move windows: only this user's own compositor.
  ucred par{};
  socklen_t largo = sizeof par;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &par, &largo) != 0 || par.uid != ::geteuid()) {
    motivo = "el socket " + ruta + " no es de un sway de este usuario";
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<IpcSway>(new IpcSway(fd));
}

IpcSway::~IpcSway() {
  ::close(fd_);
}

std::optional<std::pair<std::uint32_t, std::string>> IpcSway::sacarMensaje() {
  if (entrada_.size() < kCabecera) return std::nullopt;
  if (std::string_view(entrada_).substr(0, kMagia.size()) != kMagia) {
    rota_ = true;
    return std::nullopt;
  }
  std::uint32_t largo = 0, tipo = 0;
  std::memcpy(&largo, entrada_.data() + kMagia.size(), 4);
  std::memcpy(&tipo, entrada_.data() + kMagia.size() + 4, 4);
  if (largo > kMensajeMaximo) {
    rota_ = true;
    return std::nullopt;
  }
  // Not an error: the header stays in the buffer and is read again once more bytes arrive.
  if (entrada_.size() < kCabecera + largo) return std::nullopt;
  std::string carga = entrada_.substr(kCabecera, largo);
  entrada_.erase(0, kCabecera + largo);
  return std::pair{tipo, std::move(carga)};
}

std::optional<nlohmann::json> IpcSway::pedir(std::uint32_t tipo, std::string_view carga,
                                             int plazoMs) {
  if (rota_) return std::nullopt;
  // One deadline for sending and receiving together; each poll() gets only what remains of it, so
  // many small pieces can't stretch the wait.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(plazoMs);
  std::string mensaje(kMagia);
  const auto largo = static_cast<std::uint32_t>(carga.size());
  mensaje.append(reinterpret_cast<const char*>(&largo), 4);
  mensaje.append(reinterpret_cast<const char*>(&tipo), 4);
  mensaje.append(carga);
  std::size_t hecho = 0;
  while (hecho < mensaje.size()) {
    const ssize_t n =
        ::send(fd_, mensaje.data() + hecho, mensaje.size() - hecho, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      hecho += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, restante(limite)) <= 0) break;
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  // Entered only if the whole request went out. One cut short goes straight to the end, since sway
  // would take the next request's bytes as the rest of it.
  while (hecho == mensaje.size()) {
    // The buffer is tried before poll(), because one recv() may have brought several messages and
    // the socket would not show those already read.
    if (auto m = sacarMensaje()) {
      // A reply carries its request's type; anything else has no business on this connection.
      if (m->first != tipo) continue;
      auto json = nlohmann::json::parse(m->second, nullptr, false);
      if (json.is_discarded()) break;
      return json;
    }
    if (rota_) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, restante(limite)) <= 0) break;
    char bloque[65536];
    const ssize_t n = ::recv(fd_, bloque, sizeof bloque, MSG_DONTWAIT);
    if (n > 0) {
      entrada_.append(bloque, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  // Unanswered: a late reply would be taken for the next request's.
  rota_ = true;
  return std::nullopt;
}

bool IpcSway::leerEventos(const std::function<void(std::uint32_t, const nlohmann::json&)>& f) {
  for (;;) {
    char bloque[65536];
    const ssize_t n = ::recv(fd_, bloque, sizeof bloque, MSG_DONTWAIT);
    if (n > 0) {
      entrada_.append(bloque, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) rota_ = true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) rota_ = true;
    break;
  }
  // Runs even when the read above found the connection closed, so events that came before the end
  // still reach f.
  while (auto m = sacarMensaje()) {
    auto json = nlohmann::json::parse(m->second, nullptr, false);
    // A payload that is not JSON is dropped alone: its frame has already left the buffer, and the
    // next message starts where it should.
    if (!json.is_discarded()) f(m->first, json);
  }
  return !rota_;
}

}  // namespace tramola::linux_
