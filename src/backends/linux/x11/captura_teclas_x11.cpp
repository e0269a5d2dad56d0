#include "backends/linux/x11/captura_teclas_x11.h"

#include <chrono>

#include "platform/teclado.h"

namespace tramola::linux_ {

namespace pt = protocolo_teclas;

namespace {

constexpr double kEsperaCapturas = 5.0;
constexpr double kEsperaLiberado = 0.005;

}  // namespace

CapturaTeclasX11::CapturaTeclasX11(ProcesoTeclasX11& proceso, CallbackTap callback,
                                   Opciones opciones)
    : proceso_(proceso), callback_(std::move(callback)), opciones_(std::move(opciones)) {
  auto& o = proceso_.oyentes();
  o.pedido = [this](const pt::Pedido& p) { alPedido(p); };
  o.vencido = [this] { callback_(tipo_evento::kTapDeshabilitadoPorTiempo, Evento{}); };
  o.hechas = [this](std::uint64_t generacion, const std::vector<TeclaDeInteres>& ajenas) {
    generacionHecha_ = generacion;
    if (ajenas != ajenas_) {
      ajenas_ = ajenas;
      if (opciones_.alCambiarAjenas) opciones_.alCambiarAjenas(ajenas_);
    }
  };
  o.respuesta = opciones_.alResponder;
  proceso_.fijarOpciones(
      {.plazo = opciones_.plazo, .medir = static_cast<bool>(opciones_.alResponder)});
  proceso_.habilitar(true);
}

CapturaTeclasX11::~CapturaTeclasX11() {
  // A dropped tap takes nothing: the presses it held reach the focus again.
  proceso_.fijarTeclas(++generacionPedida_, {});
  auto& o = proceso_.oyentes();
  o.pedido = nullptr;
  o.vencido = nullptr;
  o.hechas = nullptr;
  o.respuesta = nullptr;
}

void CapturaTeclasX11::habilitar(bool habilitado) {
  proceso_.habilitar(habilitado);
}

void CapturaTeclasX11::fijarTeclasDeInteres(const std::vector<TeclaDeInteres>& teclas) {
  proceso_.fijarTeclas(++generacionPedida_, teclas);
}

bool CapturaTeclasX11::esperarCapturas() {
  return proceso_.esperar([this] { return generacionHecha_ == generacionPedida_; },
                          kEsperaCapturas);
}

void CapturaTeclasX11::alPedido(const pt::Pedido& p) {
  // One that waited past the deadline was passed already: deciding now could act on a key the
  // application received.
  const double espera =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() -
      p.llegada;
  if (espera >= opciones_.plazo) return;
  if (opciones_.antesDeDecidir) opciones_.antesDeDecidir();
  Evento e = p.evento;
  if (p.desdeDispositivoPropio) e.datosUsuario = kMarcaPropia;
  Veredicto v;
  if (p.recargaNavegador && e.datosUsuario != kMarcaPropia && opciones_.navegadorAlFrente &&
      opciones_.navegadorAlFrente()) {
    v = Veredicto::pasar;  // the browser reloads on F5 by itself
  } else {
    v = callback_(p.tipo, e);
  }
  proceso_.veredicto(p.id, v == Veredicto::tragar);
  // The action a taken press queued runs after this returns: only once the keyboard moves again
  // (bounded, for a process that does not say so).
  if (v == Veredicto::tragar) proceso_.esperarLiberado(p.id, kEsperaLiberado);
}

}  // namespace tramola::linux_
