/*
 * Reads the system's wall and monotonic clocks as seconds in a double, with the wall reading
 * shifted by a constant to another epoch.
 */
#include "backends/posix/reloj_posix.h"

#include <time.h>

namespace tramola::posix {
namespace {

double segundos(clockid_t reloj) {
  timespec ts{};
  clock_gettime(reloj, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

double RelojPosix::ahora() const {
  return segundos(CLOCK_REALTIME) - kSegundos1970a2001;
}

double RelojPosix::monotonico() const {
  return segundos(CLOCK_MONOTONIC);
}

}  // namespace tramola::posix
