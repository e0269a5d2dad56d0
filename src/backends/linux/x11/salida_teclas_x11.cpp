/*
 * Sends key events to the X server through XTest, with the modifiers each event asks for rather
 * than those the user happens to hold. intentarPresionar lets up the extra modifiers, presses the
 * missing ones and notes what it did in abiertas_; soltar finds that note by key and undoes it.
 * When an extra modifier will not go up, events wait in pendientes_ and esperar retries them in
 * order on the main queue. A character that no free key gives is written with an empty keycode
 * mapped to it for a while.
 */
#include "backends/linux/x11/salida_teclas_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/teclado.h"

namespace tramola::linux_ {

namespace {

// One bit for each keycode, eight to a byte: keycode 37 is bit 5 of byte 4.
bool abajoEn(const char (&teclas)[32], unsigned codigoX) {
  return codigoX < 256 && (teclas[codigoX / 8] & (1 << (codigoX % 8))) != 0;
}

}  // namespace

SalidaTeclasX11::SalidaTeclasX11(ConexionX11& conexion, TraduccionX11& traduccion,
                                 ColaPrincipal& cola, RegistroSistema& registro,
                                 std::function<void(int, unsigned, unsigned)> anotar)
    : conexion_(conexion),
      traduccion_(traduccion),
      cola_(cola),
      registro_(registro),
      anotar_(std::move(anotar)),
      dpy_(conexion.pantalla()) {}

SalidaTeclasX11::~SalidaTeclasX11() {
  *vivo_ = false;
  // With restorations still counted, restaurarRepuesto would return at once and leave the spare
  // key mapped after this object is gone.
  restauraciones_ = 0;
  restaurarRepuesto();
}

unsigned long SalidaTeclasX11::keysymDeCaracter(char16_t c) {
  // Half of a surrogate pair has no keysym. On 0 intentarPresionar drops the event yet returns
  // true, so it is not retried.
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  // Latin-1 characters are their own keysyms; the rest of Unicode has its own range.
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
  // The euro sign, U+20AC, gives 0x010020AC.
  return 0x01000000UL | c;
}

void SalidaTeclasX11::enviar(unsigned codigoX, bool abajo, unsigned estadoX) {
  // Noted before it is sent, so the note is there by the time the event can come back from the
  // server.
  anotar_(abajo ? KeyPress : KeyRelease, codigoX, estadoX);
  XTestFakeKeyEvent(dpy_, codigoX, abajo, CurrentTime);
}

// Gives the keycode and whether it needs Shift. All keys are searched without Shift first, so the
// plain key wins. Only the first group and its first two levels are looked at; a character further
// up goes to the spare key.
std::optional<std::pair<unsigned, bool>> SalidaTeclasX11::ubicar(unsigned long keysym) const {
  int primero = 0, ultimo = 0;
  XDisplayKeycodes(dpy_, &primero, &ultimo);
  for (int nivel = 0; nivel < 2; ++nivel) {
    for (int k = primero; k <= ultimo; ++k) {
      if (XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(k), 0, nivel) == keysym) {
        return std::pair{static_cast<unsigned>(k), nivel == 1};
      }
    }
  }
  return std::nullopt;
}

// There is one spare keycode, mapped anew for each different character. Returns 0 when every
// keycode already has a symbol.
unsigned SalidaTeclasX11::teclaRepuesto(unsigned long keysym) {
  if (repuesto_ != 0 && keysymRepuesto_ == keysym) return repuesto_;
  if (repuesto_ == 0) {
    int primero = 0, ultimo = 0;
    XDisplayKeycodes(dpy_, &primero, &ultimo);
    // From the top: the keycodes no keyboard sends.
    for (int k = ultimo; k >= primero && repuesto_ == 0; --k) {
      int n = 0;
      KeySym* s = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(k), 1, &n);
      bool vacia = true;
      for (int i = 0; i < n && s; ++i) vacia = vacia && s[i] == NoSymbol;
      if (s) XFree(s);
      if (vacia) repuesto_ = static_cast<unsigned>(k);
    }
    if (repuesto_ == 0) return 0;
  }
  // The same symbol on both levels, so Shift does not change what the key writes.
  KeySym simbolos[2] = {keysym, keysym};
  XChangeKeyboardMapping(dpy_, static_cast<int>(repuesto_), 2, simbolos, 1);
  XSync(dpy_, False);
  keysymRepuesto_ = keysym;
  return repuesto_;
}

void SalidaTeclasX11::restaurarRepuesto() {
  // Clients look up the symbol when they handle the event, so the mapping stays until the last use
  // has expired. With two characters in a row the count is 2: the first timer leaves 1 and nothing
  // changes, the second clears the key.
  if (repuesto_ == 0 || restauraciones_ > 0) return;
  KeySym nada = NoSymbol;
  XChangeKeyboardMapping(dpy_, static_cast<int>(repuesto_), 1, &nada, 1);
  XFlush(dpy_);
  repuesto_ = 0;
  keysymRepuesto_ = 0;
}

bool SalidaTeclasX11::estaAbajo(unsigned codigoX) const {
  char teclas[32] = {};
  XQueryKeymap(dpy_, teclas);
  return abajoEn(teclas, codigoX);
}

std::vector<unsigned> SalidaTeclasX11::modificadoresAbajo(unsigned bits) const {
  std::vector<unsigned> r;
  char teclas[32] = {};
  XQueryKeymap(dpy_, teclas);
  XModifierKeymap* m = XGetModifierMapping(dpy_);
  if (!m) return r;
  for (int mod = 0; mod < 8; ++mod) {
    if ((bits & (1u << mod)) == 0) continue;
    for (int i = 0; i < m->max_keypermod; ++i) {
      // The map has eight rows of max_keypermod keycodes, with 0 in unused places. With four per
      // row, Control (mod 2) takes places 8 to 11.
      const unsigned k = m->modifiermap[mod * m->max_keypermod + i];
      if (k != 0 && abajoEn(teclas, k) && std::find(r.begin(), r.end(), k) == r.end()) {
        r.push_back(k);
      }
    }
  }
  XFreeModifiermap(m);
  return r;
}

void SalidaTeclasX11::publicar(const Evento& e, bool abajo) {
  // Once a press waits, everything after it waits too, or a release could overtake its own press.
  if (!pendientes_.empty()) {
    pendientes_.push_back({e, abajo});
    return;
  }
  if (!abajo) {
    soltar(e);
    return;
  }
  if (!intentarPresionar(e)) {
    pendientes_.push_back({e, true});
    esperando_ = 0;
    // The task may run after this object is destroyed; the weak pointer no longer locks then, and
    // `this` is not touched.
    cola_.publicarTras(kIntervaloEspera, [this, vivo = std::weak_ptr<bool>(vivo_)] {
      if (vivo.lock()) esperar();
    });
  }
}

void SalidaTeclasX11::esperar() {
  esperando_ += kIntervaloEspera;
  // The time counts for the queue as a whole, not for each press. Once it is up, every press left
  // is forced, so this run empties the queue.
  const bool rendirse = esperando_ >= kEsperaMaxima;
  while (!pendientes_.empty()) {
    // A copy, because pop_front destroys the queued event before soltar uses it.
    Pendiente p = pendientes_.front();
    if (!p.abajo) {
      pendientes_.pop_front();
      soltar(p.evento);
      continue;
    }
    if (!intentarPresionar(p.evento, rendirse)) {
      cola_.publicarTras(kIntervaloEspera, [this, vivo = std::weak_ptr<bool>(vivo_)] {
        if (vivo.lock()) esperar();
      });
      return;
    }
    pendientes_.pop_front();
  }
}

// False when a modifier the press must not have is held on a real keyboard: nothing was sent,
// unless `forzar`, which sends it with that modifier.
bool SalidaTeclasX11::intentarPresionar(const Evento& e, bool forzar) {
  Pulsacion p;
  p.tecla = e.tecla;
  unsigned deseado = traduccion_.estadoX(e.modificadores);
  if (!e.texto.empty()) {
    const unsigned long keysym = keysymDeCaracter(e.texto.front());
    if (keysym == 0) return true;
    // A key the user holds cannot be pressed again (the character's own key, "2" for "@" while
    // Super+2 is still down): the character goes on the spare key then.
    if (auto u = ubicar(keysym); u && !estaAbajo(u->first)) {
      p.codigoX = u->first;
      // The character alone decides the modifiers here; those of the event are dropped. On a
      // layout with "@" above "2", only Shift is wanted.
      deseado = u->second ? ShiftMask : 0;
    } else {
      p.codigoX = teclaRepuesto(keysym);
      p.repuesta = p.codigoX != 0;
      deseado = 0;
      if (p.codigoX == 0) {
        if (!avisadoSinRepuesto_) {
          avisadoSinRepuesto_ = true;
          registro_.escribir(
              "Tramola: el mapa de teclado de X no tiene lugar libre para escribir un carácter "
              "que le falta");
        }
        return true;
      }
    }
  } else {
    p.codigoX = traduccion_.codigoX(e.tecla);
    if (p.codigoX == 0) return true;  // this keymap has no such key
  }
  const unsigned todos =
      traduccion_.estadoX(kModificadoresBase) | ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
  const unsigned sobran = todos & ~deseado;
  std::vector<unsigned> abajo = modificadoresAbajo(sobran);
  // Counted, and the raw releases listened to, before the releases go: ours must be told from
  // the user's.
  for (unsigned k : abajo) ++propiasSoltadas_[k];
  if (!abajo.empty()) seguirSoltadas();
  for (unsigned k : abajo) enviar(k, false);
  if (!abajo.empty()) {
    // The releases must have been handled before the keymap is read again, or keys already let up
    // would still look held.
    XSync(dpy_, False);
    // XTest's own device cannot let up a key held on another keyboard.
    const std::vector<unsigned> siguen = modificadoresAbajo(sobran);
    if (!siguen.empty()) {
      if (!forzar) {
        // The modifiers that did go up are pressed again, so the keyboard is as it was found until
        // the next try.
        for (unsigned k : abajo) {
          if (std::find(siguen.begin(), siguen.end(), k) == siguen.end()) enviar(k, true);
        }
        XFlush(dpy_);
        return false;
      }
      registro_.escribir(
          "Tramola: una tecla modificadora sigue apretada; la tecla se envía con ella");
    }
    // Only keys that really went up are to be pressed again later.
    for (unsigned k : abajo) {
      if (std::find(siguen.begin(), siguen.end(), k) == siguen.end()) p.soltadas.push_back(k);
    }
  }
  // The wanted modifiers that no key gives yet: pressed on the first key of each.
  struct Mod {
    unsigned bit;
    std::int32_t tecla;
  };
  // Which modifier bit Alt and Super have depends on the keymap, so it is asked of the
  // translation.
  const Mod mods[] = {{ShiftMask, KEY_LEFTSHIFT},
                      {ControlMask, KEY_LEFTCTRL},
                      {traduccion_.estadoX(kAlt), KEY_LEFTALT},
                      {traduccion_.estadoX(kSuper), KEY_LEFTMETA}};
  const std::vector<unsigned> dados = modificadoresAbajo(deseado);
  unsigned presentes = 0;
  if (!dados.empty()) {
    // The keymap tells which keys are down, not which modifiers they give, so each key is looked
    // up in the map. A held Control key sits in row 2 and sets 1 << 2, which is ControlMask.
    XModifierKeymap* m = XGetModifierMapping(dpy_);
    for (int mod = 0; m && mod < 8; ++mod) {
      for (int i = 0; i < m->max_keypermod; ++i) {
        const unsigned k = m->modifiermap[mod * m->max_keypermod + i];
        if (k != 0 && std::find(dados.begin(), dados.end(), k) != dados.end()) {
          presentes |= 1u << mod;
        }
      }
    }
    if (m) XFreeModifiermap(m);
  }
  for (const auto& mod : mods) {
    // A modifier already held is left alone and not recorded, so soltar does not let up a key this
    // press did not push.
    if ((deseado & mod.bit) == 0 || (presentes & mod.bit) != 0) continue;
    if (const unsigned k = traduccion_.codigoX(mod.tecla)) {
      enviar(k, true);
      p.presionadas.push_back(k);
    }
  }
  enviar(p.codigoX, true, deseado);
  XFlush(dpy_);
  // Counted from the press on, so the spare key keeps its symbol while it is down. The timer set
  // in soltar takes it off again.
  if (p.repuesta) ++restauraciones_;
  abiertas_.push_back(std::move(p));
  return true;
}

// Listens to raw key releases only while they matter: while a modifier is noted to be pressed
// again, or a release sent here has not been seen yet. Call it after changing either.
void SalidaTeclasX11::seguirSoltadas() {
  const bool hay = std::any_of(abiertas_.begin(), abiertas_.end(),
                               [](const Pulsacion& a) { return !a.soltadas.empty(); }) ||
                   !propiasSoltadas_.empty();
  if (hay && !escuchaSoltar_) {
    if (auto xi = conexion_.extension("XInputExtension")) {
      escuchaSoltar_ =
          conexion_.alEventoGenerico(xi->opcode, XI_RawKeyRelease, [this](const XEvent& ev) {
            alSoltarCrudo(
                static_cast<unsigned>(static_cast<const XIRawEvent*>(ev.xcookie.data)->detail));
          });
      seleccionSoltar_ = conexion_.seleccionarXI(XIAllMasterDevices, {XI_RawKeyRelease});
    }
  } else if (!hay) {
    seleccionSoltar_.quitar();
    escuchaSoltar_.quitar();
  }
}

void SalidaTeclasX11::alSoltarCrudo(unsigned codigoX) {
  // The first releases seen of a keycode are taken as ours, as many as were counted. One beyond
  // them is the user letting go, so no open press may push that key down again.
  if (auto it = propiasSoltadas_.find(codigoX); it != propiasSoltadas_.end()) {
    if (--it->second == 0) propiasSoltadas_.erase(it);
  } else {
    for (auto& a : abiertas_) std::erase(a.soltadas, codigoX);
  }
  seguirSoltadas();
}

void SalidaTeclasX11::soltar(const Evento& e) {
  auto it = std::find_if(abiertas_.begin(), abiertas_.end(),
                         [&](const Pulsacion& a) { return a.tecla == e.tecla; });
  if (it == abiertas_.end()) {
    // A release without its press: only the key, as the event asks.
    if (e.texto.empty()) {
      if (const unsigned k = traduccion_.codigoX(e.tecla)) {
        enviar(k, false);
        XFlush(dpy_);
      }
    }
    return;
  }
  if (!it->soltadas.empty()) {
    // Every event the server handled before now, the user's releases among them, is read first:
    // they trim the list of keys to press again.
    XSync(dpy_, False);
    conexion_.atender();
    // Handling events may have run code that changes abiertas_, so the earlier iterator is not
    // trusted.
    it = std::find_if(abiertas_.begin(), abiertas_.end(),
                      [&](const Pulsacion& a) { return a.tecla == e.tecla; });
    if (it == abiertas_.end()) return;
  }
  Pulsacion p = std::move(*it);
  abiertas_.erase(it);
  enviar(p.codigoX, false);
  // The modifiers go up after the key, the last pressed first.
  for (auto k = p.presionadas.rbegin(); k != p.presionadas.rend(); ++k) enviar(*k, false);
  for (unsigned k : p.soltadas) {
    // If the key is down again by now, a second press is not needed.
    if (!estaAbajo(k)) enviar(k, true);
  }
  XFlush(dpy_);
  seguirSoltadas();
  if (p.repuesta) {
    // Not restored at once: the client may still have to read the symbol of the key just sent.
    cola_.publicarTras(kDemoraRestaurar, [this, vivo = std::weak_ptr<bool>(vivo_)] {
      if (!vivo.lock()) return;
      --restauraciones_;
      restaurarRepuesto();
    });
  }
}

}  // namespace tramola::linux_
