#pragma once

#include <cstdint>

namespace tramola::banco {

// Heap allocations of the whole program so far: a benchmark linking asignaciones.cpp counts every
// operator new.
std::uint64_t asignaciones();

}  // namespace tramola::banco
