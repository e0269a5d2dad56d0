#include "datagramas/canal_datagramas.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tramola {

bool CanalDatagramas::enviar(const std::vector<std::uint8_t>& mensaje) const {
  while (true) {
    if (::send(fd_, mensaje.data(), mensaje.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

std::optional<std::span<const std::uint8_t>> CanalDatagramas::recibir(bool& cerrado) {
  while (true) {
    // MSG_TRUNC: the length of the whole datagram, so that one too long is told apart.
    const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n > 0) {
      return std::span<const std::uint8_t>(buffer_).first(
          std::min(static_cast<std::size_t>(n), buffer_.size()));
    }
    if (n == 0) {
      cerrado = true;
      return std::nullopt;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) cerrado = true;
    return std::nullopt;
  }
}

bool esperarEnCanal(const std::function<bool()>& listo, const std::function<int()>& leer,
                    double segundos) {
  using Reloj = std::chrono::steady_clock;
  const auto limite = Reloj::now() + std::chrono::duration_cast<Reloj::duration>(
                                         std::chrono::duration<double>(segundos));
  while (true) {
    const int fd = leer();
    if (listo()) return true;
    if (fd < 0) return false;
    const auto resto =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
    if (resto <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(resto) + 1);
  }
}

}  // namespace tramola
