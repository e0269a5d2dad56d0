#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "backends/linux/servicio/canal_servicio.h"
#include "backends/linux/servicio/mapa_teclado.h"
#include "platform/demora_bloq_mayus.h"
#include "platform/eventos.h"
#include "platform/registro_sistema.h"
#include "platform/reloj.h"

namespace tramola::linux_ {

struct OpcionesServicio {
  double plazo = 0.3;  // seconds the service waits for a verdict
  // Whether the front application is a web browser, for F5 with the reload rule on; none where
  // the desktop does not tell.
  std::function<bool()> navegadorAlFrente;
  // Called before each press is decided (the X connection's events brought up to date).
  std::function<void()> antesDeDecidir;
  // The key and level that type a character on the session's layout; none when none does.
  std::function<std::optional<TeclaEscrita>(char32_t)> buscarCaracter;
  // Called with the seconds from the key's kernel time to its verdict, for measurements.
  std::function<void(double)> alResponder;
};

// The platform's taps and posting through the input service (CanalServicio), on any session.
//
// The tap that may swallow gets the key presses of interest (fijarTeclasDeInteres, sent as the
// service's keys) as the service asks for them, and its verdict goes back at once (a taken one
// once the action it queued has run, so that the text the action types comes before the keys the
// service holds behind the press); a press that waited past the deadline was passed by the
// service already and is not decided. The tap that
// listens gets what the service lets the application hear: each modifier key's change (with the
// modifiers after it) and, for any other key, only that one went down (a key-down of key -1):
// the lone Super needs no more.
//
// Posting: media keys and mouse buttons go out raw through the service's virtual devices; a key
// with modifiers is typed as that combination, past the modifiers the user holds; text is typed
// as the keys of the session's layout that give it (`buscarCaracter`), AltGr with those on the
// third level. While the service is away, events go to `resto` (XTest, or Tramola's own
// device), which also gives the pointer's position. Main thread only.
class EventosServicio final : public Eventos {
 public:
  EventosServicio(CanalServicio& canal, const Reloj& reloj, RegistroSistema& registro,
                  Eventos* resto = nullptr);
  ~EventosServicio() override;
  EventosServicio(const EventosServicio&) = delete;
  EventosServicio& operator=(const EventosServicio&) = delete;

  // None while the service has not answered: the engine tries again later.
  ManijaTap crearTap(UbicacionTap ubicacion, OpcionTap opcion, std::uint64_t mascara,
                     CallbackTap callback) override;
  void publicar(const Evento& evento, UbicacionTap ubicacion) override;
  std::optional<Punto> posicionPuntero() override;
  bool teclasFSoloFunciones() const override { return true; }

  // Where events go while the service is away.
  void fijarResto(Eventos* resto) { resto_ = resto; }
  // How the taps made from now on decide, and how text is typed.
  OpcionesServicio& opciones() { return opciones_; }

 private:
  void texto(const Evento& e);

  CanalServicio& canal_;
  const Reloj& reloj_;
  RegistroSistema& registro_;
  Eventos* resto_;
  OpcionesServicio opciones_;
  bool avisadoTexto_ = false;
};

// Whether `evento` is one that goes out raw through the service's virtual devices (a media key,
// a mouse button): then it is sent (dropped while the service is away).
bool emitirCrudo(CanalServicio& canal, const Evento& evento);

// On X11, where the keys are the X grabs' (EventosX11): Tramola's clicks and media keys go out
// through the service's virtual devices while it answers, and everything else (typed text and
// combinations, which follow the modifiers held on X11 and its keymap; every event while the
// service is away) and the taps through `x11`. Main thread only.
class SalidaServicio final : public Eventos {
 public:
  SalidaServicio(CanalServicio& canal, Eventos& x11) : canal_(canal), x11_(x11) {}
  SalidaServicio(const SalidaServicio&) = delete;
  SalidaServicio& operator=(const SalidaServicio&) = delete;

  ManijaTap crearTap(UbicacionTap ubicacion, OpcionTap opcion, std::uint64_t mascara,
                     CallbackTap callback) override {
    return x11_.crearTap(ubicacion, opcion, mascara, std::move(callback));
  }
  void publicar(const Evento& evento, UbicacionTap ubicacion) override {
    if (canal_.conectado() && emitirCrudo(canal_, evento)) return;
    x11_.publicar(evento, ubicacion);
  }
  std::optional<Punto> posicionPuntero() override { return x11_.posicionPuntero(); }
  bool admiteTaps() const override { return x11_.admiteTaps(); }
  bool teclasFSoloFunciones() const override { return x11_.teclasFSoloFunciones(); }

 private:
  CanalServicio& canal_;
  Eventos& x11_;
};

// Caps Lock that toggles on press, done by the service: it emits the press and its release at once
// on the key's press, and drops the key's release.
class BloqMayusServicio final : public DemoraBloqMayus {
 public:
  explicit BloqMayusServicio(CanalServicio& canal) : canal_(canal) {}
  ~BloqMayusServicio() override;
  void fijar(std::int64_t valor) override;

 private:
  CanalServicio& canal_;
  bool pedido_ = false;
};

}  // namespace tramola::linux_
