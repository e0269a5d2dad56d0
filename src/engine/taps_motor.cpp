/*
 * Keeps a swallowing tap and a listening tap alive as a pair and routes their events to the
 * connected handler. Creation, retries and closing share the wanted flag and the two handles,
 * while the list of keys is stored apart from the taps so that it outlasts them. Notices that a
 * tap was disabled are answered here by enabling it again and never reach the handler.
 */
#include "engine/taps_motor.h"

namespace tramola {

void TapsMotor::crearTaps() {
  deseados_ = true;
  intentarTaps();
}

void TapsMotor::cerrarTaps() {
  // A retry already queued still runs, finds the taps unwanted and queues no other.
  deseados_ = false;
  cerrarTap(tapActivo_);
  cerrarTap(tapEscucha_);
}

void TapsMotor::intentarTaps() {
  if (!deseados_ || tapActivo_ || !eventos_.admiteTaps()) return;
  tapActivo_ = crearTap(OpcionTap::puedeTragar, kMascaraTapActivo, &TapsMotor::alEventoActivo);
  tapEscucha_ = crearTap(OpcionTap::soloEscucha, kMascaraTapEscucha, &TapsMotor::alEventoEscucha);
  if (hayTaps()) {
    tapActivo_->fijarTeclasDeInteres(apartadas_ ? std::vector<TeclaDeInteres>{} : teclasDeInteres_);
    registro_.escribir("Tramola: escuchando el teclado");
    return;
  }
  // The active handle must end up empty, or the next attempt would take the pair for made and
  // return early.
  cerrarTap(tapActivo_);
  cerrarTap(tapEscucha_);
  // One retry chain at a time, even across a stop and a new start.
  if (reintentoPendiente_) return;
  // If an attempt fails at 0 s and a stop and new start fail again at 3 s, the next try is still
  // the one due at 5 s.
  reintentoPendiente_ = true;
  cola_.publicarTras(kIntervaloReintentoTaps, vigencia_.mientrasViva([this] { reintentarTaps(); }));
}

void TapsMotor::fijarTeclasDeInteres(std::vector<TeclaDeInteres> teclas) {
  if (teclas == teclasDeInteres_) return;
  teclasDeInteres_ = std::move(teclas);
  // While keys are set aside the new list is only stored; apartarTeclas(false) hands it to the
  // tap.
  if (tapActivo_ && !apartadas_) tapActivo_->fijarTeclasDeInteres(teclasDeInteres_);
}

void TapsMotor::apartarTeclas(bool apartadas) {
  if (apartadas == apartadas_) return;
  apartadas_ = apartadas;
  if (tapActivo_) {
    tapActivo_->fijarTeclasDeInteres(apartadas_ ? std::vector<TeclaDeInteres>{} : teclasDeInteres_);
  }
}

namespace {

// The events of the keyboard that the taps hand to the key rules and the lone Super.
bool esDelTeclado(std::uint32_t tipo) {
  return tipo == tipo_evento::kTeclaAbajo || tipo == tipo_evento::kModificadores;
}

}  // namespace

void TapsMotor::reintentarTaps() {
  // Cleared first, so that another failure can queue the next retry.
  reintentoPendiente_ = false;
  intentarTaps();
}

ManijaTap TapsMotor::crearTap(OpcionTap opcion, std::uint64_t mascara,
                              Veredicto (TapsMotor::*callback)(std::uint32_t, const Evento&)) {
  return eventos_.crearTap(
      UbicacionTap::sesion, opcion, mascara,
      [this, callback](std::uint32_t tipo, const Evento& e) { return (this->*callback)(tipo, e); });
}

// Dropping the handle detaches the tap from the run loop, disables and invalidates it.
void TapsMotor::cerrarTap(ManijaTap& tap) {
  tap.reset();
}

Veredicto TapsMotor::alEventoActivo(std::uint32_t tipo, const Evento& evento) {
  if (esAvisoTapDeshabilitado(tipo)) {
    if (tapActivo_) tapActivo_->habilitar(true);
    return Veredicto::pasar;
  }
  // Only keyboard events are held from the handler; clicks, scrolling and gestures still reach it.
  if (apartadas_ && esDelTeclado(tipo)) return Veredicto::pasar;
  return manejo_ ? manejo_->alEventoActivo(tipo, evento) : Veredicto::pasar;
}

Veredicto TapsMotor::alEventoEscucha(std::uint32_t tipo, const Evento& evento) {
  if (esAvisoTapDeshabilitado(tipo)) {
    if (tapEscucha_) tapEscucha_->habilitar(true);
  } else if (manejo_ && !(apartadas_ && esDelTeclado(tipo))) {
    manejo_->alEventoEscucha(tipo, evento);
  }
  return Veredicto::pasar;
}

}  // namespace tramola
