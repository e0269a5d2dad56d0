/*
 * Tracks which user owns the active local session on seat0, over one system bus connection.
 * Opening subscribes to the seat's property changes and then takes a first reading. Later signals
 * only raise `cambio_`; `atender` drains the bus, then has `releer` query logind again and replace
 * `usuario_`.
 */
#include "entrada/sesion_logind.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tramola::entrada {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kAsiento = "/org/freedesktop/login1/seat/seat0";
constexpr const char* kSesion = "org.freedesktop.login1.Session";

// Same clock and unit as the absolute deadline from `sd_bus_get_timeout`, so `espera` can subtract
// one from the other.
double ahoraMicro() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

}  // namespace

SesionLogind::~SesionLogind() {
  if (bus_) sd_bus_flush_close_unref(bus_);
}

bool SesionLogind::abrir(std::string& error) {
  int r = sd_bus_open_system(&bus_);
  if (r < 0) {
    error = std::string("no se pudo abrir el bus del sistema: ") + std::strerror(-r);
    return false;
  }
  // Subscribing before the first read leaves no gap in which a change could go unnoticed. The
  // match keeps `this`, so the object must not move while the bus is open.
  r = sd_bus_match_signal(bus_, nullptr, kLogind, kAsiento, "org.freedesktop.DBus.Properties",
                          "PropertiesChanged", &SesionLogind::alCambiar, this);
  if (r < 0) {
    error = std::string("no se pudo seguir a logind: ") + std::strerror(-r);
    return false;
  }
  releer();
  return true;
}

int SesionLogind::fd() const {
  return bus_ ? sd_bus_get_fd(bus_) : -1;
}

short SesionLogind::eventos() const {
  return bus_ ? static_cast<short>(sd_bus_get_events(bus_)) : 0;
}

int SesionLogind::espera() const {
  std::uint64_t hasta = 0;
  if (!bus_ || sd_bus_get_timeout(bus_, &hasta) < 0 || hasta == UINT64_MAX) return -1;
  const double falta = static_cast<double>(hasta) - ahoraMicro();
  // Rounds up: 300 µs left gives 1 ms, where 0 would make the caller's poll spin. A deadline
  // already past gives 0.
  return std::max(0, static_cast<int>(std::ceil(falta / 1000)));
}

bool SesionLogind::atender() {
  // Each call handles at most one message, so loop until none is left; several signals then cost
  // one reread.
  while (bus_ && sd_bus_process(bus_, nullptr) > 0) {
  }
  if (!cambio_) return false;
  cambio_ = false;
  releer();
  return true;
}

int SesionLogind::alCambiar(sd_bus_message*, void* yo, sd_bus_error*) {
  // Read again after the processing, not from within the bus' own callback.
  static_cast<SesionLogind*>(yo)->cambio_ = true;
  return 0;
}

void SesionLogind::releer() {
  // Cleared first, so a failed query leaves no user rather than the previous one.
  usuario_.reset();
  sd_bus_error e = SD_BUS_ERROR_NULL;
  sd_bus_message* m = nullptr;
  const char* id = nullptr;
  const char* ruta = nullptr;
  if (sd_bus_get_property(bus_, kLogind, kAsiento, "org.freedesktop.login1.Seat", "ActiveSession",
                          &e, &m, "(so)") < 0 ||
      sd_bus_message_read(m, "(so)", &id, &ruta) < 0 || !ruta || std::strcmp(ruta, "/") == 0) {
    sd_bus_error_free(&e);
    sd_bus_message_unref(m);
    return;
  }
  // `ruta` points into `m`, so it is copied before the message is released.
  const std::string sesion = ruta;
  sd_bus_message_unref(m);
  m = nullptr;
  int remota = 0;
  std::uint32_t uid = 0;
  if (sd_bus_get_property_trivial(bus_, kLogind, sesion.c_str(), kSesion, "Remote", &e, 'b',
                                  &remota) >= 0 &&
      !remota &&
      sd_bus_get_property(bus_, kLogind, sesion.c_str(), kSesion, "User", &e, &m, "(uo)") >= 0 &&
      sd_bus_message_read(m, "(uo)", &uid, &ruta) >= 0) {
    usuario_ = uid;
  }
  sd_bus_error_free(&e);
  sd_bus_message_unref(m);
}

}  // namespace tramola::entrada
