#pragma once

// Counts every heap allocation of the program, for benchmarks that report allocations per call.
// Replaces the global operator new and delete: include it from exactly one file of a benchmark.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<std::uint64_t> gAsignaciones{0};

void* operator new(std::size_t n) {
  gAsignaciones.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
