/*
 * Replaces the global operator new and delete with malloc and free, adding one to a shared atomic
 * on each request, which asignaciones() reads back.
 */
#include "asignaciones.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> gAsignaciones{0};

}  // namespace

void* operator new(std::size_t n) {
  gAsignaciones.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would pass for exhausted memory.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace tramola::banco {

std::uint64_t asignaciones() {
  return gAsignaciones.load(std::memory_order_relaxed);
}

}  // namespace tramola::banco
