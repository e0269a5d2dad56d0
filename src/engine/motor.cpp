#include "engine/motor.h"

#include <string>

namespace tramola {

Motor::Motor(const Plataforma& p)
    : p_(p),
      despachador_(p.cola),
      acciones_(p.eventos, p.dock),
      reconocedor_(ajustes_, p.reloj, despachador_, acciones_),
      vida_(std::make_shared<Motor*>(this)) {}

Motor::~Motor() {
  if (corriendo_) detenerMotor();
}

void Motor::publicarTras(double segundos, void (Motor::*f)()) {
  std::weak_ptr<Motor*> vida = vida_;
  p_.cola.publicarTras(segundos, [vida, f] {
    if (auto m = vida.lock()) ((*m)->*f)();
  });
}

void Motor::arrancarMotor() {
  recargarAjustesMotor();
  if (cargarMultitouch()) {
    escucharTrackpads();
  } else {
    p_.registro.escribir("Tramola: no se pudo cargar MultitouchSupport");
  }
  corriendo_ = true;
  crearTaps();
  observadorAjustes_ = p_.notificaciones.observar(Notificacion::ajustesCambiados,
                                                  [this] { recargarAjustesMotor(); });
  observadorDespertar_ = p_.notificaciones.observar(Notificacion::sistemaDesperto, [this] {
    publicarTras(kDemoraTrasDespertar, &Motor::volverAEscucharTrasDespertar);
  });
  temporizadorDispositivos_ = p_.cola.temporizadorRepetido(kIntervaloRevisionDispositivos,
                                                           [this] { revisarDispositivos(); });
}

void Motor::detenerMotor() {
  corriendo_ = false;
  temporizadorDispositivos_.quitar();
  observadorDespertar_.quitar();
  observadorAjustes_.quitar();
  cerrarTap(tapActivo_);
  cerrarTap(tapEscucha_);
  dejarTrackpads();
}

void Motor::recargarAjustesMotor() {
  tramola::recargarAjustesMotor(ajustes_, p_.preferencias, p_.archivos);
}

int Motor::cantidadTrackpads() const {
  return lista_ ? static_cast<int>(lista_->cantidad()) : 0;
}

bool Motor::cargarMultitouch() {
  if (!multitouchCargado_) multitouchCargado_ = p_.multitouch.cargar();
  return multitouchCargado_;
}

void Motor::escucharTrackpads() {
  dejarTrackpads();
  lista_ = p_.multitouch.crearListaDispositivos();
  if (!lista_) return;
  for (std::size_t i = 0; i < lista_->cantidad(); ++i) {
    auto d = lista_->dispositivo(i);
    p_.multitouch.registrarCallbackCuadros(d, reconocedor_);
    p_.multitouch.iniciarDispositivo(d);
  }
  p_.registro.escribir("Tramola: escuchando " + std::to_string(lista_->cantidad()) +
                       " trackpad(s)");
}

void Motor::dejarTrackpads() {
  if (!lista_) return;
  for (std::size_t i = 0; i < lista_->cantidad(); ++i) {
    auto d = lista_->dispositivo(i);
    p_.multitouch.desregistrarCallbackCuadros(d, reconocedor_);
    p_.multitouch.detenerDispositivo(d);
  }
  lista_.reset();
}

void Motor::volverAEscucharTrasDespertar() {
  // A wake that falls due after a stop finds nothing to re-register.
  if (corriendo_ && cargarMultitouch()) escucharTrackpads();
}

void Motor::revisarDispositivos() {
  if (!cargarMultitouch()) return;
  std::size_t ahora = 0;
  if (auto fresca = p_.multitouch.crearListaDispositivos()) ahora = fresca->cantidad();
  if (ahora != static_cast<std::size_t>(cantidadTrackpads())) escucharTrackpads();
}

ManijaTap Motor::crearTap(OpcionTap opcion, std::uint64_t mascara, CallbackTap callback) {
  return p_.eventos.crearTap(UbicacionTap::sesion, opcion, mascara, std::move(callback));
}

void Motor::crearTaps() {
  if (!corriendo_ || tapActivo_) return;
  tapActivo_ =
      crearTap(OpcionTap::puedeTragar, kMascaraTapActivo,
               [this](std::uint32_t tipo, const Evento& e) { return alEventoActivo(tipo, e); });
  tapEscucha_ =
      crearTap(OpcionTap::soloEscucha, kMascaraTapEscucha,
               [this](std::uint32_t tipo, const Evento& e) { return alEventoEscucha(tipo, e); });
  if (hayTaps()) {
    p_.registro.escribir("Tramola: escuchando el teclado");
    return;
  }
  cerrarTap(tapActivo_);
  cerrarTap(tapEscucha_);
  // One retry chain at a time, even across a stop and a new start.
  if (reintentoTapsPendiente_) return;
  reintentoTapsPendiente_ = true;
  publicarTras(kIntervaloReintentoTaps, &Motor::reintentarTaps);
}

void Motor::reintentarTaps() {
  reintentoTapsPendiente_ = false;
  crearTaps();
}

void Motor::cerrarTap(ManijaTap& tap) {
  tap.reset();
}

Veredicto Motor::alEventoActivo(std::uint32_t tipo, const Evento&) {
  if (esAvisoTapDeshabilitado(tipo)) {
    if (tapActivo_) tapActivo_->habilitar(true);
  }
  return Veredicto::pasar;
}

Veredicto Motor::alEventoEscucha(std::uint32_t tipo, const Evento&) {
  if (esAvisoTapDeshabilitado(tipo)) {
    if (tapEscucha_) tapEscucha_->habilitar(true);
  }
  return Veredicto::pasar;
}

}  // namespace tramola
