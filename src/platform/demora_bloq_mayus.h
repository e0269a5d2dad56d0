#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/procesos.h"

namespace tramola {

// The keyboard's Caps Lock delay, as the system keeps it: 0 is none, so that Caps Lock answers a
// plain tap in both directions; 75 is the system's own.
class DemoraBloqMayus {
 public:
  virtual ~DemoraBloqMayus() = default;
  // Sets the delay and returns at once; whether it took is not observed.
  virtual void fijar(std::int64_t valor) = 0;
};

inline constexpr const char* kRutaHidutil = "/usr/bin/hidutil";

// The HID utility's arguments that set the Caps Lock delay to `valor`.
inline std::vector<std::string> argumentosDemora(std::int64_t valor) {
  return {"property", "--set", "{\"CapsLockDelayOverride\":" + std::to_string(valor) + "}"};
}

// Through the system's HID utility, started directly and not waited for.
class DemoraHidutil final : public DemoraBloqMayus {
 public:
  explicit DemoraHidutil(Procesos& procesos) : procesos_(procesos) {}
  void fijar(std::int64_t valor) override {
    procesos_.lanzar(kRutaHidutil, argumentosDemora(valor));
  }

 private:
  Procesos& procesos_;
};

}  // namespace tramola
