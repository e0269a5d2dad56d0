/*
 * Gathers raw input events into slot, position and key state, and turns that state into normalised
 * fingers when a SYN_REPORT arrives. procesar just records values until then; cerrarCuadro reads
 * them together, so within a frame ABS_MT_SLOT must come before the values meant for its slot. The
 * state outlives the frame, since the kernel sends only what changed. ensamblar copies the fingers
 * of each frame because cuadro() gives a view into an array that the next frame overwrites.
 */
#include "evdev/ensamblador_toques.h"

#include <algorithm>
#include <bit>

namespace tramola::evdev {
namespace {

// Differences of raw values in 64 bits: a range may span the whole 32-bit line.
float escala(const Eje& e) {
  // An empty or inverted range gives scale 0, which puts every position on that axis at 0 instead
  // of dividing by zero.
  return e.maximo > e.minimo
             ? 1.0f / static_cast<float>(std::int64_t{e.maximo} - std::int64_t{e.minimo})
             : 0.0f;
}

float acotar(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// Members initialise in declaration order: ranuras_ must be set before x_ and y_ choose their
// axes, and those before the scales.
EnsambladorToques::EnsambladorToques(const DescripcionTouchpad& d)
    : ranuras_(std::clamp(d.ranuras, 0, kMaxRanuras)),
      herramienta_(d.dedosHerramienta > 0),
      x_(ranuras_ > 0 ? d.x : d.xUnico),
      y_(ranuras_ > 0 ? d.y : d.yUnico),
      escalaX_(escala(x_)),
      escalaY_(escala(y_)) {}

float EnsambladorToques::normalX(std::int32_t v) const noexcept {
  return acotar(static_cast<float>(std::int64_t{v} - x_.minimo) * escalaX_);
}

// The axis grows towards the user; the engine's y grows away from the user.
float EnsambladorToques::normalY(std::int32_t v) const noexcept {
  // With a range of 0 to 1000, raw 250 gives (1000 − 250) / 1000 = 0.75.
  return acotar(static_cast<float>(std::int64_t{y_.maximo} - v) * escalaY_);
}

int EnsambladorToques::ranurasActivas() const noexcept {
  int n = 0;
  for (int i = 0; i < ranuras_; ++i) n += estado_[i].id >= 0;
  return n;
}

bool EnsambladorToques::procesar(const input_event& e) noexcept {
  if (e.type == EV_SYN) {
    if (e.code == SYN_DROPPED) {
      descartando_ = true;
      return false;
    }
    if (e.code != SYN_REPORT) return false;
    if (descartando_) {
      descartando_ = false;
      return false;
    }
    cerrarCuadro(segundosDe(e));
    return true;
  }
  if (descartando_) return false;
  if (e.type == EV_KEY) {
    if (int n = dedosDeHerramienta(e.code)) {
      // Going from two fingers to three may leave bits 2 and 3 set together (value 12);
      // cerrarCuadro then takes bit_width 4 − 1 = 3 fingers.
      const std::uint32_t bit = 1u << n;
      teclasHerramienta_ = e.value ? (teclasHerramienta_ | bit) : (teclasHerramienta_ & ~bit);
    }
    return false;
  }
  if (e.type != EV_ABS) return false;
  if (ranuras_ == 0) {
    if (e.code == ABS_X) unica_.x = e.value;
    if (e.code == ABS_Y) unica_.y = e.value;
    return false;
  }
  if (e.code == ABS_MT_SLOT) {
    // Stored even when out of range, so that the values that follow are dropped instead of landing
    // in the previous slot.
    actual_ = e.value;
    return false;
  }
  // Slots past what the device declared (or past what is kept) are not followed.
  if (actual_ < 0 || actual_ >= ranuras_) return false;
  Ranura& r = estado_[actual_];
  switch (e.code) {
    case ABS_MT_TRACKING_ID:
      // Lifting clears the id alone: x and y must stay, because the kernel does not resend a
      // coordinate that a new contact in the slot leaves unchanged.
      r.id = e.value < 0 ? -1 : e.value;
      break;
    case ABS_MT_POSITION_X:
      r.x = e.value;
      break;
    case ABS_MT_POSITION_Y:
      r.y = e.value;
      break;
    default:
      break;
  }
  return false;
}

void EnsambladorToques::cerrarCuadro(double marcaTiempo) noexcept {
  marcaTiempo_ = marcaTiempo;
  // The key held tells the most fingers; several can be held at once during a change.
  const int sentidos = teclasHerramienta_ ? std::bit_width(teclasHerramienta_) - 1 : 0;
  if (ranuras_ == 0) {
    const std::int32_t total = std::min(sentidos, kMaxRanuras);
    const float x = normalX(unica_.x);
    const float y = normalY(unica_.y);
    for (std::int32_t i = 0; i < total; ++i) dedos_[static_cast<std::size_t>(i)] = {x, y};
    cantidad_ = total;
    return;
  }
  std::int32_t n = 0;
  float sumaX = 0;
  float sumaY = 0;
  for (int i = 0; i < ranuras_; ++i) {
    const Ranura& r = estado_[i];
    if (r.id < 0) continue;
    const float x = normalX(r.x);
    const float y = normalY(r.y);
    dedos_[static_cast<std::size_t>(n)] = {x, y};
    sumaX += x;
    sumaY += y;
    ++n;
  }
  // Tracked fingers at x 0.2 and 0.4 with the three-finger key held add a third at 0.3. With n at
  // 0 there is no centroid to divide for, and the frame stays empty even if a key is held.
  if (herramienta_ && n > 0 && sentidos > n) {
    const float cx = sumaX / static_cast<float>(n);
    const float cy = sumaY / static_cast<float>(n);
    const std::int32_t total = std::min(sentidos, kMaxRanuras);
    for (std::int32_t i = n; i < total; ++i) dedos_[static_cast<std::size_t>(i)] = {cx, cy};
    n = total;
  }
  cantidad_ = n;
}

std::vector<CuadroEnsamblado> ensamblar(const DescripcionTouchpad& d,
                                        std::span<const input_event> eventos) {
  EnsambladorToques ensamblador(d);
  std::vector<CuadroEnsamblado> r;
  for (const auto& e : eventos) {
    if (!ensamblador.procesar(e)) continue;
    const VistaCuadro c = ensamblador.cuadro();
    r.push_back({c.marcaTiempo, {c.dedos.begin(), c.dedos.end()}});
  }
  return r;
}

}  // namespace tramola::evdev
