#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tramola {

// One end of a connected SOCK_SEQPACKET socket: one message a datagram, boundaries kept, nothing
// reordered. Never blocks; does not own the descriptor.
class CanalDatagramas {
 public:
  // `tamanoMaximo`: the longest message the protocol allows.
  CanalDatagramas(int fd, std::size_t tamanoMaximo) : fd_(fd), buffer_(tamanoMaximo + 1) {}
  int descriptor() const { return fd_; }
  // False when the message could not go (the peer is gone, or its queue is full).
  bool enviar(const std::vector<std::uint8_t>& mensaje) const;
  // The next message, valid until the next call; none when there is none now. `cerrado` is set
  // when the peer is gone. A message too long comes longer than the protocol's maximum, for its
  // reader to refuse.
  std::optional<std::span<const std::uint8_t>> recibir(bool& cerrado);

 private:
  int fd_;
  std::vector<std::uint8_t> buffer_;
};

// Waits at most `segundos` for `listo`, reading what arrives meanwhile: `leer` reads what is there
// and gives the descriptor to wait on next, -1 once the channel is gone. Whether `listo` came.
bool esperarEnCanal(const std::function<bool()>& listo, const std::function<int()>& leer,
                    double segundos);

}  // namespace tramola
