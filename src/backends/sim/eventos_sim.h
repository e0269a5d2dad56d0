#pragma once

#include <memory>
#include <vector>

#include "backends/sim/bitacora.h"
#include "backends/sim/disponibilidad.h"
#include "backends/sim/evento_mac.h"
#include "backends/sim/tiempo_sim.h"
#include "platform/eventos.h"

namespace tramola::sim {

// The user's event stream with its taps. Events entering the stream (input, or what the program
// posts) pass every live tap of their type: those that may swallow first, then the listeners,
// each kind newest first; an active tap may swallow them.
class EventosSim final : public Eventos {
 public:
  EventosSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}

  // The handle must be dropped before this stream.
  ManijaTap crearTap(UbicacionTap ubicacion, OpcionTap opcion, std::uint64_t mascara,
                     CallbackTap callback) override;
  void publicar(const Evento& evento, UbicacionTap ubicacion) override;
  std::optional<Punto> posicionPuntero() override { return puntero; }
  bool admiteTaps() const override { return !sinTaps; }

  // An event of the user's input enters the stream; returns whether it reached applications. One
  // without a time of its own (0) happens now. The transcript writes it in the Mac's form: as
  // the scenario gave it, or translated.
  bool inyectar(const Evento& evento);
  bool inyectar(const EventoMac& evento);
  // The system disables every live tap and tells each with `pseudoTipo`, as it does with a tap
  // whose callback was too slow.
  void deshabilitarPorElSistema(std::uint32_t pseudoTipo);
  // Taps that exist, are valid and are attached to the run loop.
  int tapsActivos() const;
  int tapsHabilitados() const;
  const std::vector<Evento>& publicados() const { return publicados_; }

  Disponibilidad disponibilidad;  // when taps can be created at all
  Disponibilidad permiso;         // the Accessibility permission, which taps also need
  bool sinTaps = false;           // a desktop that never gives taps
  std::optional<Punto> puntero = Punto{0, 0};
  std::int64_t marcaPropia = 0;  // how the transcript tells the program's own events
  // What the program last said its taps can take (taps here see every key all the same).
  std::vector<TeclaDeInteres> teclasDeInteres;

 private:
  struct Tap;
  class Manija;
  void habilitar(Tap& t, bool habilitado);
  void invalidar(Tap& t);
  Evento conTiempo(Evento e) const;
  bool entrar(const Evento& evento, const EventoMac& comoMac);
  nlohmann::json aJson(const EventoMac& e) const;

  const RelojSim& reloj_;
  Bitacora& bitacora_;
  std::vector<std::weak_ptr<Tap>> taps_;  // head first
  std::vector<Evento> publicados_;
};

}  // namespace tramola::sim
