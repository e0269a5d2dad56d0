/*
 * Runs events past a list of taps and writes each outcome to the transcript. Posted events and
 * user input get a time if they lack one, then take the same path through entrar(), which offers
 * them to the taps and logs them as swallowed or delivered. The list holds weak references; a tap
 * lives as long as the handle from crearTap(), or until a delivery in progress lets go of it.
 * Valid, attached and enabled are separate states, and delivery needs all three.
 */
#include "backends/sim/eventos_sim.h"

#include <algorithm>
#include <string>

namespace tramola::sim {

struct EventosSim::Tap {
  Tap(Bitacora& b, OpcionTap o, std::uint64_t m, CallbackTap c)
      : vida(b, "tap"), opcion(o), mascara(m), callback(std::move(c)) {}
  ContadorVida vida;
  OpcionTap opcion;
  std::uint64_t mascara;
  CallbackTap callback;
  bool habilitado = true;
  bool valido = true;
  bool enBucle = false;
};

// What the program holds: the only owner of the tap, which the stream sees through weak
// references so that a callback may drop its own tap while an event is being delivered.
class EventosSim::Manija final : public TapEventos {
 public:
  // Attaching happens here, so a tap counts as active only once a handle owns it.
  Manija(EventosSim& eventos, std::shared_ptr<Tap> tap) : eventos_(eventos), tap_(std::move(tap)) {
    tap_->enBucle = true;
  }
  // Detaching comes first, then an enabled tap logs `deshabilitado` before `invalidado`; one that
  // was already disabled logs only `invalidado`.
  ~Manija() override {
    tap_->enBucle = false;
    eventos_.habilitar(*tap_, false);
    eventos_.invalidar(*tap_);
  }
  void habilitar(bool habilitado) override { eventos_.habilitar(*tap_, habilitado); }
  void fijarTeclasDeInteres(const std::vector<TeclaDeInteres>& teclas) override {
    eventos_.teclasDeInteres = teclas;
  }

 private:
  EventosSim& eventos_;
  std::shared_ptr<Tap> tap_;
};

ManijaTap EventosSim::crearTap(UbicacionTap, OpcionTap opcion, std::uint64_t mascara,
                               CallbackTap callback) {
  auto t = reloj_.t();
  nlohmann::json campos = {{"mascara", mascaraMac(mascara)},
                           {"soloEscucha", opcion == OpcionTap::soloEscucha}};
  if (!disponibilidad.en(t) || !permiso.en(t)) {
    campos["accion"] = "rechazado";
    bitacora_.anotar(t, "tap", std::move(campos));
    return nullptr;
  }
  auto tap = std::make_shared<Tap>(bitacora_, opcion, mascara, std::move(callback));
  // Dropped handles leave expired entries behind; they are cleared out here, when the next tap is
  // created.
  std::erase_if(taps_, [](const auto& w) { return w.expired(); });
  // Inserting at the front keeps the list newest first, the order entrar() relies on.
  taps_.insert(taps_.begin(), tap);
  campos["accion"] = "creado";
  bitacora_.anotar(t, "tap", std::move(campos));
  return std::make_unique<Manija>(*this, std::move(tap));
}

void EventosSim::habilitar(Tap& t, bool habilitado) {
  if (t.habilitado == habilitado) return;
  t.habilitado = habilitado;
  bitacora_.anotar(reloj_.t(), "tap",
                   {{"accion", habilitado ? "habilitado" : "deshabilitado"},
                    {"mascara", mascaraMac(t.mascara)}});
}

void EventosSim::invalidar(Tap& t) {
  if (!t.valido) return;
  t.valido = false;
  bitacora_.anotar(reloj_.t(), "tap",
                   {{"accion", "invalidado"}, {"mascara", mascaraMac(t.mascara)}});
}

int EventosSim::tapsActivos() const {
  int n = 0;
  for (const auto& w : taps_) {
    auto t = w.lock();
    n += t && t->valido && t->enBucle;
  }
  return n;
}

int EventosSim::tapsHabilitados() const {
  int n = 0;
  for (const auto& w : taps_) {
    auto t = w.lock();
    n += t && t->valido && t->enBucle && t->habilitado;
  }
  return n;
}

void EventosSim::deshabilitarPorElSistema(std::uint32_t pseudoTipo) {
  auto taps = taps_;
  Evento aviso;
  aviso.tipo = pseudoTipo;
  for (const auto& w : taps) {
    auto t = w.lock();
    if (!t || !t->valido || !t->enBucle) continue;
    // Cleared before the callback runs, so a callback that turns its tap back on through the
    // handle is not overruled afterwards, and habilitar() sees a real change and logs it. The
    // notice goes out whatever the tap's mask says.
    t->habilitado = false;
    bitacora_.anotar(reloj_.t(), "tap",
                     {{"accion", "deshabilitado"}, {"mascara", mascaraMac(t->mascara)}});
    t->callback(pseudoTipo, aviso);
  }
}

void EventosSim::publicar(const Evento& evento, UbicacionTap) {
  Evento e = conTiempo(evento);
  publicados_.push_back(e);
  const EventoMac comoMac = eventoMac(e);
  bitacora_.anotar(reloj_.t(), "publicado", {{"evento", aJson(comoMac)}});
  // The local copy goes in, not the element of publicados_, since a callback that posts again may
  // make that vector reallocate.
  entrar(e, comoMac);
}

bool EventosSim::inyectar(const Evento& evento) {
  Evento e = conTiempo(evento);
  return entrar(e, eventoMac(e));
}

bool EventosSim::inyectar(const EventoMac& evento) {
  // Taps get the translation with its time; the transcript keeps the scenario's event untouched.
  return entrar(conTiempo(eventoDeMac(evento)), evento);
}

Evento EventosSim::conTiempo(Evento e) const {
  if (e.tiempo == 0) e.tiempo = reloj_.monotonico();
  return e;
}

bool EventosSim::entrar(const Evento& evento, const EventoMac& comoMac) {
  // A copy: a callback may create or close taps.
  auto taps = taps_;
  // The platform runs the taps that may swallow before those that only listen, each kind newest
  // first: a listener sees only what got through.
  for (auto opcion : {OpcionTap::puedeTragar, OpcionTap::soloEscucha}) {
    for (const auto& w : taps) {
      auto t = w.lock();
      if (!t || !t->valido || !t->enBucle || !t->habilitado || t->opcion != opcion) continue;
      // The mask has 64 bits, so a type of 64 or more cannot be selected by it and passes the tap
      // by.
      if (evento.tipo >= 64 || !(t->mascara & bitDeTipo(evento.tipo))) continue;
      auto v = t->callback(evento.tipo, evento);
      if (v == Veredicto::tragar && t->opcion == OpcionTap::puedeTragar) {
        bitacora_.anotar(reloj_.t(), "tragado", {{"evento", aJson(comoMac)}});
        return false;
      }
    }
  }
  bitacora_.anotar(reloj_.t(), "entregado", {{"evento", aJson(comoMac)}});
  return true;
}

nlohmann::json EventosSim::aJson(const EventoMac& e) const {
  return eventoMacAJson(e, marcaPropia);
}

}  // namespace tramola::sim
