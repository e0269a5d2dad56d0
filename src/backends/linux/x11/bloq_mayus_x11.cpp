/*
 * Asks the key process for the Caps Lock grab and keeps its latest answer in activo_.
 */
#include "backends/linux/x11/bloq_mayus_x11.h"

namespace tramola::linux_ {

namespace {

constexpr double kEsperaRespuesta = 2.0;

}  // namespace

BloqMayusX11::BloqMayusX11(ProcesoTeclasX11& proceso) : proceso_(proceso) {
  proceso_.oyentes().bloqMayus = [this](bool activo) { activo_ = activo; };
}

BloqMayusX11::~BloqMayusX11() {
  proceso_.oyentes().bloqMayus = nullptr;
  if (pedido_) proceso_.fijarBloqMayus(false);
}

void BloqMayusX11::fijar(std::int64_t valor) {
  pedido_ = valor == 0;
  // Cleared before the request, so that activo() waits for the new answer instead of returning the
  // previous one.
  activo_.reset();
  proceso_.fijarBloqMayus(pedido_);
}

bool BloqMayusX11::activo() {
  if (!activo_) proceso_.esperar([this] { return activo_.has_value(); }, kEsperaRespuesta);
  return activo_.value_or(false);
}

}  // namespace tramola::linux_
