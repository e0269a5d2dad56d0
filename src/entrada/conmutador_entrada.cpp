/*
 * Decides for each key event of the grabbed keyboards whether it goes out on the virtual keyboard,
 * is swallowed, or waits for the application's verdict. evento updates what is physically held,
 * asks about presses found in interes_ and queues them; avanzar empties the queue strictly from
 * the front, and procesar turns each event into output. Later events wait behind an undecided
 * press, so the order typed is the order sent. Physical state changes on arrival, while virtual_
 * and fuentes_ change only when an event leaves the queue, so the two may differ meanwhile.
 * Results gather in salidas_.
 */
#include "entrada/conmutador_entrada.h"

#include <algorithm>
#include <string>

namespace tramola::entrada {
namespace pe = protocolo_entrada;

namespace {

constexpr std::uint16_t kModificadoras[] = {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL,
                                            KEY_RIGHTCTRL, KEY_LEFTALT,    KEY_RIGHTALT,
                                            KEY_LEFTMETA,  KEY_RIGHTMETA};

// The keys a typed combination's modifiers are pressed with.
struct TeclaDeModificador {
  Modificadores modificador;
  std::uint16_t tecla;
};
constexpr TeclaDeModificador kTeclasDeModificadores[] = {{kCtrl, KEY_LEFTCTRL},
                                                         {kAlt, KEY_LEFTALT},
                                                         {pe::kAltGr, KEY_RIGHTALT},
                                                         {kSuper, KEY_LEFTMETA},
                                                         {kMayus, KEY_LEFTSHIFT}};

// The key sits above the low 8 bits: KEY_A (30) with no modifiers gives 30 << 8 = 7680. Bits
// outside kModificadoresBase are dropped both when storing and when looking up.
std::uint32_t clave(std::uint16_t tecla, Modificadores m) {
  return static_cast<std::uint32_t>(tecla) << 8 | (m & kModificadoresBase);
}

bool esDelAcorde(std::uint16_t tecla) {
  return tecla == KEY_BACKSPACE || tecla == KEY_ESC || tecla == KEY_ENTER;
}

}  // namespace

Modificadores modificadorDe(std::uint16_t tecla) {
  switch (tecla) {
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
      return kMayus;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
      return kCtrl;
    case KEY_LEFTALT:
      return kAlt;
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA:
      return kSuper;
    default:
      return 0;
  }
}

bool esTeclaModificadora(std::uint16_t tecla) {
  return modificadorDe(tecla) != 0 || tecla == KEY_RIGHTALT;
}

bool esBotonPuntero(std::uint16_t codigo) {
  return codigo == BTN_LEFT || codigo == BTN_RIGHT || codigo == BTN_MIDDLE;
}

// Two ranges, with the buttons between them: BTN_LEFT (272) lies past BTN_MISC (256) and below
// KEY_OK (352), so it is refused. Code 0 is reserved and refused too.
bool esTeclaDelTeclado(std::uint16_t codigo) {
  return (codigo >= 1 && codigo < BTN_MISC) || (codigo >= KEY_OK && codigo < BTN_TRIGGER_HAPPY);
}

// Counts presses on all keyboards together, so Shift on one combines with a letter on another.
// Right Alt is in the table but adds no bit, since modificadorDe gives 0 for it.
Modificadores Conmutador::modificadoresFisicos() const {
  Modificadores m = 0;
  for (auto t : kModificadoras) {
    if (fisicas_[t] > 0) m |= modificadorDe(t);
  }
  return m;
}

void Conmutador::registrar(std::string linea) {
  salidas_.registros.push_back(std::move(linea));
}

// An event goes out only when the virtual key changes state, so callers may repeat a bajar or
// subir without doubling events.
void Conmutador::bajar(std::uint16_t tecla) {
  if (virtual_[tecla]) return;
  virtual_.set(tecla);
  salidas_.eventos.push_back({false, tecla, 1});
}

void Conmutador::subir(std::uint16_t tecla) {
  if (!virtual_[tecla]) return;
  virtual_.reset(tecla);
  salidas_.eventos.push_back({false, tecla, 0});
}

void Conmutador::conectar(double ahora) {
  avanzar(ahora);
  conectada_ = true;
  panico_ = false;
  callado_ = false;
}

void Conmutador::desconectar(double ahora) {
  // Runs while conectada_ is still true, so expiry notices can be queued. Once it is false, enviar
  // drops messages and procesar treats Caps Lock as a plain key.
  avanzar(ahora);
  conectada_ = false;
  pasarTodoLoRetenido();
  soltarTodo();
  panico_ = false;
  callado_ = false;
  bloqMayus_ = false;
  plazo_ = pe::kPlazoMaximo;
  interes_.clear();
}

void Conmutador::mensaje(const pe::Mensaje& m, double ahora) {
  const bool agarraba = agarrar();
  // Any message shows the application is alive again.
  callado_ = false;
  switch (m.tipo) {
    case pe::Tipo::fijarTeclas:
      generacion_ = m.numero;
      interes_.clear();
      for (const auto& c : m.combinaciones) {
        // No Linux keyboard reports Fn, so such a combination could not match; clave would drop
        // the bit and claim the key without Fn instead.
        if ((c.modificadores & kFn) == 0) interes_.insert(clave(c.tecla, c.modificadores));
      }
      break;
    case pe::Tipo::veredicto:
      // The verdict is only stored here: one for a press further back waits until those in front
      // have gone. An id no longer queued, such as one that expired, matches nothing.
      for (auto& r : cola_) {
        if (r.pedido == m.numero) {
          r.tragar = m.si;
          break;
        }
      }
      break;
    case pe::Tipo::emitir:
      emitir(m.pulsos);
      break;
    case pe::Tipo::escribir:
      escribir(m.combinaciones);
      break;
    case pe::Tipo::bloqMayus:
      bloqMayus_ = m.si;
      break;
    case pe::Tipo::opciones:
      // Applies to presses asked about from now on; those already queued keep the limit they were
      // given.
      plazo_ = std::clamp(m.plazo, 0.0, pe::kPlazoMaximo);
      if (m.plazo > pe::kPlazoMaximo) {
        registrar("la aplicación pidió un plazo de " + std::to_string(m.plazo) +
                  " s; se usa el máximo, " + std::to_string(pe::kPlazoMaximo) + " s");
      }
      break;
    default:
      break;
  }
  // A verdict on the front press frees it and the events behind it up to the next undecided one.
  // Pulses emitted by this message are already in salidas_, so they precede those keys.
  avanzar(ahora);
  // Nothing left to decide: the keyboards are let go.
  if (agarraba && !agarrar()) soltarTeclados();
}

void Conmutador::evento(const EventoTeclado& original, double ahora) {
  avanzar(ahora);
  // The code indexes bitsets and arrays of KEY_CNT entries, so a larger one must stop here.
  if (original.tipo != EV_KEY || original.codigo >= KEY_CNT) return;
  EventoTeclado e = original;
  Teclado& t = teclados_[e.dispositivo];
  // Taken before this event is counted, so a modifier's own press is looked up without itself:
  // Left Ctrl alone is asked about with modifiers 0.
  const Modificadores antes = modificadoresFisicos();
  if (e.valor == 1) {
    // A second press without a release is the keyboard's repeat.
    if (t.abajo[e.codigo]) {
      e.valor = 2;
    } else {
      t.abajo.set(e.codigo);
      ++fisicas_[e.codigo];
    }
  } else if (e.valor == 0 && t.abajo[e.codigo]) {
    t.abajo.reset(e.codigo);
    --fisicas_[e.codigo];
  }

  if (!agarrar()) {
    procesar(e, false);
    return;
  }
  // The key just pressed is already counted, so the three may come in any order and from different
  // keyboards. The press that completes the chord is not sent on.
  if (e.valor == 1 && esDelAcorde(e.codigo) && fisicas_[KEY_BACKSPACE] > 0 &&
      fisicas_[KEY_ESC] > 0 && fisicas_[KEY_ENTER] > 0) {
    panico(ahora);
    return;
  }
  if (e.valor != 2) {
    if (esTeclaModificadora(e.codigo)) {
      enviar(pe::oido({e.codigo, e.valor == 1, modificadoresFisicos()}));
    } else if (e.valor == 1) {
      // Code 0 tells the application that some other key went down, not which one.
      enviar(pe::oido({0, true, modificadoresFisicos()}));
    }
  }
  Retenido r;
  r.evento = e;
  if (e.valor == 1 && !callado_ && interes_.contains(clave(e.codigo, antes))) {
    r.pedido = proximoPedido_++;
    r.limite = ahora + plazo_;
    enviar(pe::pedido({.id = r.pedido,
                       .generacion = generacion_,
                       .tecla = e.codigo,
                       .modificadores = antes,
                       .tiempo = e.tiempo,
                       .dispositivo = e.dispositivo,
                       .repeticion = false}));
  }
  // An event that needs no answer still queues when something waits before it: B typed while A is
  // undecided must not overtake A.
  if (cola_.empty() && r.pedido == 0) {
    procesar(e, false);
    return;
  }
  cola_.push_back(r);
  // With a plazo_ of 0 the limit equals ahora, so a press at the front expires here at once.
  avanzar(ahora);
}

void Conmutador::quitarDispositivo(std::uint32_t dispositivo, double ahora) {
  auto it = teclados_.find(dispositivo);
  if (it == teclados_.end()) return;
  const auto abajo = it->second.abajo;
  for (std::uint16_t k = 0; k < KEY_CNT; ++k) {
    // Going through evento puts these releases behind the presses still waiting in cola_.
    if (abajo[k]) evento({EV_KEY, k, 0, ahora, dispositivo}, ahora);
  }
  // Queued events still need this entry's destino. Without it, the release of a press already
  // passed would find Destino::nada, leave fuentes_ at 1 and the key down.
  if (cola_.empty()) teclados_.erase(dispositivo);
}

void Conmutador::tiempo(double ahora) {
  avanzar(ahora);
}

// Only the front matters, since nothing behind it can leave first.
std::optional<double> Conmutador::proximoLimite() const {
  if (cola_.empty() || cola_.front().pedido == 0 || cola_.front().tragar) return std::nullopt;
  return cola_.front().limite;
}

// A stored verdict wins even past the limit. The first expiry sets callado_, and the undecided
// presses behind it then go out too: with limits 10.1 and 10.3 at time 10.2, both pass, with one
// log line but a vencido for each.
void Conmutador::avanzar(double ahora) {
  while (!cola_.empty()) {
    Retenido& r = cola_.front();
    bool tragar = false;
    if (r.pedido != 0) {
      if (r.tragar) {
        tragar = *r.tragar;
      } else if (ahora >= r.limite || callado_) {
        if (!callado_) {
          registrar(
              "la aplicación no contestó a tiempo por una tecla; pasa, y no se le pregunta "
              "más hasta que vuelva a hablar");
        }
        enviar(pe::vencido(r.pedido));
        callado_ = true;
      } else {
        break;
      }
    }
    // Copied because pop_front destroys the element that r refers to.
    const EventoTeclado e = r.evento;
    cola_.pop_front();
    procesar(e, tragar);
  }
}

void Conmutador::procesar(const EventoTeclado& e, bool tragar) {
  // The fate of a press is kept per keyboard and key, so that its release is treated the same way
  // even if the settings changed in between.
  Destino& d = teclados_[e.dispositivo].destino[e.codigo];
  const std::uint16_t k = e.codigo;
  switch (e.valor) {
    case 1:
      if (tragar) {
        d = Destino::tragada;
      } else if (k == KEY_CAPSLOCK && bloqMayus_ && conectada_) {
        // Toggled on the press: press and release at once, the release to come is swallowed.
        if (!virtual_[k]) {
          bajar(k);
          subir(k);
        }
        d = Destino::bloqMayus;
      } else {
        d = Destino::pasada;
        // Two keyboards holding A make this 2; the first release brings it to 1 and A stays down,
        // the second to 0 and A goes up.
        ++fuentes_[k];
        bajar(k);
      }
      break;
    case 0:
      if (d == Destino::pasada && fuentes_[k] > 0) --fuentes_[k];
      // A release whose press came before the grab lets the key up if nothing else holds it.
      if ((d == Destino::pasada || d == Destino::nada) && fuentes_[k] == 0) subir(k);
      d = Destino::nada;
      break;
    default:
      // The virtual keyboard repeats its held keys itself; the repeat of a swallowed press is
      // told to the application, which may act on it, and never goes out.
      if (d == Destino::tragada && agarrar()) {
        // The key's own modifier is masked out, as the first request was made before the press
        // counted. Nothing waits in cola_ for this id, so a verdict on it changes nothing.
        enviar(pe::pedido({.id = proximoPedido_++,
                           .generacion = generacion_,
                           .tecla = k,
                           .modificadores = modificadoresFisicos() & ~modificadorDe(k),
                           .tiempo = e.tiempo,
                           .dispositivo = e.dispositivo,
                           .repeticion = true}));
      }
      break;
  }
}

// Waits for no deadline: a verdict already stored is applied, and an undecided press passes
// without a vencido.
void Conmutador::pasarTodoLoRetenido() {
  while (!cola_.empty()) {
    const Retenido r = cola_.front();
    cola_.pop_front();
    procesar(r.evento, r.tragar.value_or(false));
  }
}

// The queue is not touched, so callers empty it first; otherwise a held press would go down after
// everything was let up.
void Conmutador::soltarTodo() {
  for (std::uint16_t k = 0; k < KEY_CNT; ++k) {
    if (virtual_[k]) subir(k);
    if (botones_[k]) salidas_.eventos.push_back({true, k, 0});
  }
  botones_.reset();
  delApp_.reset();
  fuentes_.fill(0);
  fisicas_.fill(0);
  teclados_.clear();
}

void Conmutador::soltarTeclados() {
  // What was held goes out in order; what the keyboards keep down on the virtual one is let up
  // (their releases will reach the desktop from them), what the application pressed stays.
  pasarTodoLoRetenido();
  for (std::uint16_t k = 0; k < KEY_CNT; ++k) {
    if (virtual_[k] && !delApp_[k]) subir(k);
  }
  // These go together: with teclados_ cleared but fisicas_ kept, a later release would not be
  // counted and Ctrl would seem held from then on.
  fuentes_.fill(0);
  fisicas_.fill(0);
  teclados_.clear();
}

void Conmutador::panico(double ahora) {
  (void)ahora;
  const std::string linea =
      "acorde de pánico (Retroceso+Esc+Intro): se sueltan todos los teclados hasta que la "
      "aplicación vuelva a conectarse";
  registrar(linea);
  enviar(pe::registro(linea));
  // What was held goes out in order, then every key is let up: nothing stays down anywhere.
  pasarTodoLoRetenido();
  soltarTodo();
  // The connection stays up and messages still flow, but agarrar() is false until conectar or
  // desconectar clears this; no message does.
  panico_ = true;
}

// Modifiers that are down are lifted first so that they do not mix with the typed combinations.
// Ctrl+Shift+C goes out as Ctrl down, Shift down, C down, C up, Ctrl up, Shift up.
void Conmutador::escribir(const std::vector<pe::Combinacion>& combinaciones) {
  std::vector<std::uint16_t> dejadas;
  for (auto t : kModificadoras) {
    if (virtual_[t]) {
      subir(t);
      dejadas.push_back(t);
    }
  }
  for (const auto& c : combinaciones) {
    if (!esTeclaDelTeclado(c.tecla)) continue;
    // A key already down would make bajar do nothing, so it is lifted to give a real press.
    subir(c.tecla);
    for (const auto& m : kTeclasDeModificadores) {
      if (c.modificadores & m.modificador) bajar(m.tecla);
    }
    bajar(c.tecla);
    subir(c.tecla);
    for (const auto& m : kTeclasDeModificadores) {
      if (c.modificadores & m.modificador) subir(m.tecla);
    }
  }
  // Only those the user still holds come back: one let go meanwhile stays up.
  for (auto t : dejadas) {
    // fuentes_ alone would not do: while a release waits in cola_ it is still 1, though fisicas_
    // is already 0.
    if (fuentes_[t] > 0 && fisicas_[t] > 0) bajar(t);
  }
}

void Conmutador::emitir(const std::vector<pe::Pulso>& pulsos) {
  for (const auto& p : pulsos) {
    const std::uint16_t k = p.tecla;
    if (esBotonPuntero(k)) {
      if ((p.valor == 1) != botones_[k]) {
        botones_[k] = p.valor == 1;
        salidas_.eventos.push_back({true, k, p.valor});
      }
    } else if (esTeclaDelTeclado(k)) {
      // A key already down is not marked as the application's, so its later release is ignored and
      // the user's hold stands.
      if (p.valor == 1 && !virtual_[k]) {
        bajar(k);
        delApp_.set(k);
      } else if (p.valor == 0 && delApp_[k]) {
        // If the user holds the key as well, it stays down until their own release.
        if (fuentes_[k] == 0) subir(k);
        delApp_.reset(k);
      }
    } else {
      registrar("la aplicación pidió emitir el código " + std::to_string(k) +
                ", que ningún dispositivo virtual tiene");
    }
  }
}

}  // namespace tramola::entrada
