#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "helper/posix/pares.h"

namespace tramola::entrada {

// Why the keyboard service refuses the peer of the connected socket `fd`, or none when it may be
// served, from what the kernel recorded when it connected (nothing is read): the lid helper's
// check of `pares` (root or the group, and the binary), and with `conSesion` the user of the
// active local session, `activo`, unless the peer is root.
std::optional<std::string> rechazoDeCliente(int fd, const posix::PoliticaPares& pares,
                                            bool conSesion, std::optional<uid_t> activo);

}  // namespace tramola::entrada
