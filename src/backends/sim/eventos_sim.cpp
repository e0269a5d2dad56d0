/*
 * Carries events through a list of taps and logs what becomes of them. crearTap() returns a handle
 * that owns its tap, while taps_ holds weak references with the newest at the head. inyectar()
 * offers an event to the matching taps and ends with one `tragado` or `entregado` line; publicar()
 * records the event first and then sends it down the same path.
 */
#include "backends/sim/eventos_sim.h"

#include <algorithm>
#include <string>

namespace tramola::sim {

struct EventosSim::Tap {
  Tap(Bitacora& b, OpcionTap o, std::uint64_t m, CallbackTap c)
      : vida(b, "tap"), opcion(o), mascara(m), callback(std::move(c)) {}
  // Counts the tap until its last shared pointer goes, which can be after the handle is dropped if
  // its callback is still running.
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
  Manija(EventosSim& eventos, std::shared_ptr<Tap> tap) : eventos_(eventos), tap_(std::move(tap)) {
    tap_->enBucle = true;
  }
  ~Manija() override {
    // Delivery may still hold this tap, so the flags, not its destruction, take it out of the
    // stream. A tap that was enabled logs `deshabilitado` and then `invalidado`; one already
    // disabled logs only the second.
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
  nlohmann::json campos = {{"mascara", mascara}, {"soloEscucha", opcion == OpcionTap::soloEscucha}};
  // Both conditions must hold at the current virtual time. A refusal is logged and gives a null
  // handle, which the caller has to check.
  if (!disponibilidad.en(t) || !permiso.en(t)) {
    campos["accion"] = "rechazado";
    bitacora_.anotar(t, "tap", std::move(campos));
    return nullptr;
  }
  auto tap = std::make_shared<Tap>(bitacora_, opcion, mascara, std::move(callback));
  // Dead references are swept only here, so the loops over taps_ must expect lock() to return
  // null.
  std::erase_if(taps_, [](const auto& w) { return w.expired(); });
  taps_.insert(taps_.begin(), tap);
  campos["accion"] = "creado";
  bitacora_.anotar(t, "tap", std::move(campos));
  return std::make_unique<Manija>(*this, std::move(tap));
}

void EventosSim::habilitar(Tap& t, bool habilitado) {
  if (t.habilitado == habilitado) return;
  t.habilitado = habilitado;
  bitacora_.anotar(
      reloj_.t(), "tap",
      {{"accion", habilitado ? "habilitado" : "deshabilitado"}, {"mascara", t.mascara}});
}

void EventosSim::invalidar(Tap& t) {
  if (!t.valido) return;
  t.valido = false;
  bitacora_.anotar(reloj_.t(), "tap", {{"accion", "invalidado"}, {"mascara", t.mascara}});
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
  // Works on a copy because a callback that creates a tap changes taps_ and would invalidate the
  // loop.
  auto taps = taps_;
  Evento aviso;
  aviso.tipo = pseudoTipo;
  for (const auto& w : taps) {
    auto t = w.lock();
    if (!t || !t->valido || !t->enBucle) continue;
    // Cleared before the callback so that the callback can enable its tap again through the
    // handle; habilitar(true) does nothing on a tap still marked enabled. A tap that was already
    // disabled is logged and told too.
    t->habilitado = false;
    bitacora_.anotar(reloj_.t(), "tap", {{"accion", "deshabilitado"}, {"mascara", t->mascara}});
    t->callback(pseudoTipo, aviso);
  }
}

void EventosSim::publicar(const Evento& evento, UbicacionTap) {
  publicados_.push_back(evento);
  bitacora_.anotar(reloj_.t(), "publicado", {{"evento", aJson(evento)}});
  // A posted event can be swallowed like user input; publicados_ keeps it either way.
  inyectar(evento);
}

bool EventosSim::inyectar(const Evento& evento) {
  // A copy: a callback may create or close taps.
  auto taps = taps_;
  // The platform runs the taps that may swallow before those that only listen, each kind newest
  // first: a listener sees only what got through.
  for (auto opcion : {OpcionTap::puedeTragar, OpcionTap::soloEscucha}) {
    for (const auto& w : taps) {
      // The lock keeps the tap alive through its callback, even if that callback drops the handle.
      auto t = w.lock();
      // Flags are read at each tap's turn, so one closed or disabled by an earlier callback is
      // skipped, while one created during delivery first sees the next event.
      if (!t || !t->valido || !t->enBucle || !t->habilitado || t->opcion != opcion) continue;
      // The mask has 64 bits, so types from 64 up match no tap; the bound is tested before
      // bitDeTipo() is called.
      if (evento.tipo >= 64 || !(t->mascara & bitDeTipo(evento.tipo))) continue;
      auto v = t->callback(evento.tipo, evento);
      // A listener's `tragar` is ignored. A real one ends delivery at once, so the remaining taps
      // do not see the event.
      if (v == Veredicto::tragar && t->opcion == OpcionTap::puedeTragar) {
        bitacora_.anotar(reloj_.t(), "tragado", {{"evento", aJson(evento)}});
        return false;
      }
    }
  }
  bitacora_.anotar(reloj_.t(), "entregado", {{"evento", aJson(evento)}});
  return true;
}

nlohmann::json EventosSim::aJson(const Evento& e) const {
  return eventoAJson(e, marcaPropia);
}

nlohmann::json eventoAJson(const Evento& e, std::int64_t marcaPropia) {
  namespace te = tipo_evento;
  // With marcaPropia at 0 no event counts as marked, even if its datosUsuario is 0 too.
  nlohmann::json j = {{"tipo", e.tipo},
                      {"marcada", marcaPropia != 0 && e.datosUsuario == marcaPropia}};
  switch (e.tipo) {
    case te::kTeclaAbajo:
    case te::kTeclaArriba:
    case te::kModificadores:
      j["codigo"] = e.codigoTecla;
      j["banderas"] = e.banderas;
      if (!e.texto.empty()) {
        std::string utf8;
        for (char16_t c : e.texto) {
          // Enough for the keyboard's text: the basic plane, no surrogate pairs.
          if (c < 0x80) {
            utf8 += static_cast<char>(c);
          } else if (c < 0x800) {
            // Two bytes: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          } else {
            // Three bytes: U+20AC gives 0xE2, 0x82, 0xAC, from its top 4, middle 6 and low 6 bits.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          }
        }
        j["texto"] = utf8;
      }
      if (e.tipo == te::kTeclaArriba) j["arriba"] = true;
      break;
    case te::kIzquierdoAbajo:
    case te::kIzquierdoArriba:
    case te::kDerechoAbajo:
    case te::kOtroAbajo:
    case te::kOtroArriba:
      j["boton"] = e.boton;
      j["x"] = e.ubicacion.x;
      j["y"] = e.ubicacion.y;
      break;
    case te::kDefinidoPorSistema:
      j["subtipo"] = e.subtipo;
      j["data1"] = e.data1;
      j["data2"] = e.data2;
      j["banderas"] = e.banderas;
      break;
    case te::kRueda:
      j["momentum"] = e.faseMomentum;
      break;
    default:
      break;
  }
  return j;
}

}  // namespace tramola::sim
