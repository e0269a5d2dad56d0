#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tramola::posix {

// Who may talk to the helper. Root always may; so may the users and the members of the group
// named here. With `aplicacion`, the peer must also be running that very file.
struct PoliticaPares {
  std::vector<uid_t> uids;
  std::optional<gid_t> grupo;
  std::optional<std::string> aplicacion;
};

// A refused peer: who it is, as far as the kernel said, and why it is refused.
struct RechazoPar {
  std::optional<uid_t> uid;
  std::string motivo;
};

// Why the peer of the connected socket `fd` is refused, or none when it may talk. Decided from
// what the kernel recorded when the peer connected, before a byte is read. The executable is
// checked through a descriptor of the peer process itself, so a recycled process id cannot pass
// for it.
std::optional<RechazoPar> rechazoDePar(int fd, const PoliticaPares& politica);

}  // namespace tramola::posix
