/*
 * Declares the POSIX clock, which keeps no state between readings.
 */
#pragma once

#include "platform/reloj.h"

namespace tramola::posix {

class RelojPosix final : public Reloj {
 public:
  double ahora() const override;
  double monotonico() const override;
};

}  // namespace tramola::posix
