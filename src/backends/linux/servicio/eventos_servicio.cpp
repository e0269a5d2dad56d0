#include "backends/linux/servicio/eventos_servicio.h"

#include <linux/input-event-codes.h>

#include <string>

#include "backends/linux/evdev/traduccion_evdev.h"
#include "platform/teclado.h"

namespace tramola::linux_ {

namespace pe = protocolo_entrada;

namespace {

// The tap that may swallow: the keys of interest are the service's, and each press of one comes
// as a request answered at once.
class TapServicio final : public TapEventos {
 public:
  TapServicio(CanalServicio& canal, const Reloj& reloj, CallbackTap callback,
              OpcionesServicio opciones)
      : canal_(canal),
        reloj_(reloj),
        callback_(std::move(callback)),
        opciones_(std::move(opciones)) {
    auto& o = canal_.oyentes();
    o.pedido = [this](const pe::Pedido& p) { alPedido(p); };
    o.vencido = [this](std::uint64_t) {
      if (habilitado_) callback_(tipo_evento::kTapDeshabilitadoPorTiempo, Evento{});
    };
    canal_.fijarPlazo(opciones_.plazo);
  }
  ~TapServicio() override {
    // A dropped tap takes nothing: the service passes every key again.
    canal_.fijarTeclas(++generacion_, {});
    canal_.oyentes().pedido = nullptr;
    canal_.oyentes().vencido = nullptr;
  }
  TapServicio(const TapServicio&) = delete;
  TapServicio& operator=(const TapServicio&) = delete;

  // Enabled again after a deadline passed: the service, which asks nothing more until the
  // application speaks, is told (the deadline sent again).
  void habilitar(bool habilitado) override {
    habilitado_ = habilitado;
    if (habilitado) canal_.fijarPlazo(opciones_.plazo);
  }

  void fijarTeclasDeInteres(const std::vector<TeclaDeInteres>& teclas) override {
    std::vector<pe::Combinacion> combinaciones;
    recarga_.clear();
    for (const auto& t : teclas) {
      // Fn never reaches Linux: a combination with it is no key the service can see.
      if (t.tecla <= 0 || t.tecla > pe::kTeclaMaxima || (t.modificadores & kFn)) continue;
      const pe::Combinacion c{static_cast<std::uint16_t>(t.tecla),
                              t.modificadores & kModificadoresBase};
      combinaciones.push_back(c);
      if (t.recargaNavegador) recarga_.insert({c.tecla, c.modificadores});
    }
    canal_.fijarTeclas(++generacion_, combinaciones);
  }

 private:
  void alPedido(const pe::Pedido& p) {
    // One that waited past the deadline was passed already: deciding now could act on a key the
    // application received.
    if (!habilitado_ || reloj_.monotonico() - p.tiempo >= opciones_.plazo) {
      canal_.veredicto(p.id, false);
      return;
    }
    if (opciones_.antesDeDecidir) opciones_.antesDeDecidir();
    Evento e;
    e.tipo = tipo_evento::kTeclaAbajo;
    e.tecla = p.tecla;
    e.modificadores = p.modificadores;
    e.tiempo = p.tiempo;
    e.dispositivo = static_cast<std::int32_t>(p.dispositivo);
    e.autorepeticion = p.repeticion;
    Veredicto v;
    if (recarga_.contains({p.tecla, p.modificadores}) && opciones_.navegadorAlFrente &&
        opciones_.navegadorAlFrente()) {
      v = Veredicto::pasar;  // the browser reloads on F5 by itself
    } else {
      v = callback_(e.tipo, e);
    }
    // A taken press' action is queued: what it types must reach the service before the verdict.
    if (v == Veredicto::tragar) {
      canal_.veredictoTrasLoEncolado(p.id, true);
    } else {
      canal_.veredicto(p.id, false);
    }
    if (opciones_.alResponder) opciones_.alResponder(reloj_.monotonico() - p.tiempo);
  }

  CanalServicio& canal_;
  const Reloj& reloj_;
  CallbackTap callback_;
  OpcionesServicio opciones_;
  bool habilitado_ = true;
  std::uint64_t generacion_ = 0;
  std::set<std::pair<std::uint16_t, Modificadores>> recarga_;
};

// The tap that listens: the modifier changes the service tells, and that some other key went
// down. The service does not say when: the event is timed on arrival.
class EscuchaServicio final : public TapEventos {
 public:
  EscuchaServicio(CanalServicio& canal, const Reloj& reloj, CallbackTap callback)
      : canal_(canal), reloj_(reloj), callback_(std::move(callback)) {
    canal_.oyentes().oido = [this](const pe::Oido& o) { alOido(o); };
  }
  ~EscuchaServicio() override { canal_.oyentes().oido = nullptr; }
  EscuchaServicio(const EscuchaServicio&) = delete;
  EscuchaServicio& operator=(const EscuchaServicio&) = delete;

  void habilitar(bool habilitado) override { habilitado_ = habilitado; }

 private:
  void alOido(const pe::Oido& o) {
    if (!habilitado_) return;
    Evento e;
    e.tiempo = reloj_.monotonico();
    e.modificadores = o.modificadores;
    if (o.tecla != 0) {
      e.tipo = tipo_evento::kModificadores;
      e.tecla = o.tecla;
    } else {
      e.tipo = tipo_evento::kTeclaAbajo;
      e.tecla = -1;  // which key is not told
    }
    callback_(e.tipo, e);
  }

  CanalServicio& canal_;
  const Reloj& reloj_;
  CallbackTap callback_;
  bool habilitado_ = true;
};

}  // namespace

EventosServicio::EventosServicio(CanalServicio& canal, const Reloj& reloj,
                                 RegistroSistema& registro, Eventos* resto)
    : canal_(canal), reloj_(reloj), registro_(registro), resto_(resto) {}

EventosServicio::~EventosServicio() = default;

ManijaTap EventosServicio::crearTap(UbicacionTap, OpcionTap opcion, std::uint64_t,
                                    CallbackTap callback) {
  if (!canal_.conectado()) return nullptr;
  if (opcion == OpcionTap::puedeTragar) {
    return std::make_unique<TapServicio>(canal_, reloj_, std::move(callback), opciones_);
  }
  return std::make_unique<EscuchaServicio>(canal_, reloj_, std::move(callback));
}

std::optional<Punto> EventosServicio::posicionPuntero() {
  // The service's pointer clicks wherever the pointer is: any position does.
  if (!resto_) return Punto{};
  return resto_->posicionPuntero();
}

bool emitirCrudo(CanalServicio& canal, const Evento& e) {
  namespace te = tipo_evento;
  std::int64_t codigo = 0;
  bool abajo = false;
  switch (e.tipo) {
    case te::kTeclaAbajo:
    case te::kTeclaArriba:
      // A media key acts on the desktop whatever is held: raw, as a keyboard sends it.
      if (!esTeclaMultimedia(e.tecla)) return false;
      codigo = e.tecla;
      abajo = e.tipo == te::kTeclaAbajo;
      break;
    case te::kIzquierdoAbajo:
    case te::kIzquierdoArriba:
      codigo = evdevDeBoton(0);
      abajo = e.tipo == te::kIzquierdoAbajo;
      break;
    case te::kOtroAbajo:
    case te::kOtroArriba:
      codigo = evdevDeBoton(e.boton);
      abajo = e.tipo == te::kOtroAbajo;
      break;
    default:
      return false;
  }
  if (codigo > 0 && codigo <= pe::kTeclaMaxima) {
    canal.emitir({{static_cast<std::uint16_t>(codigo), static_cast<std::uint8_t>(abajo)}});
  }
  return true;
}

void EventosServicio::publicar(const Evento& e, UbicacionTap ubicacion) {
  namespace te = tipo_evento;
  if (!canal_.conectado()) {
    if (resto_) resto_->publicar(e, ubicacion);
    return;
  }
  if (emitirCrudo(canal_, e)) return;
  // A combination or a text is typed whole on its press: the release has nothing left to do.
  if (e.tipo != te::kTeclaAbajo) return;
  if (!e.texto.empty()) return texto(e);
  if (e.tecla <= 0 || e.tecla > pe::kTeclaMaxima) return;
  canal_.escribir({{static_cast<std::uint16_t>(e.tecla), e.modificadores & kModificadoresBase}});
}

void EventosServicio::texto(const Evento& e) {
  std::vector<pe::Combinacion> tanda;
  for (std::size_t i = 0; i < e.texto.size(); ++i) {
    char32_t c = e.texto[i];
    // A surrogate pair is one character.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < e.texto.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (e.texto[++i] - 0xDC00);
    }
    auto t = opciones_.buscarCaracter ? opciones_.buscarCaracter(c) : std::nullopt;
    if (!t) {
      if (!avisadoTexto_) {
        avisadoTexto_ = true;
        registro_.escribir(
            "Tramola: la distribución del teclado de esta sesión no tiene tecla "
            "para el carácter U+" +
            std::to_string(static_cast<std::uint32_t>(c)) + "; no se escribe");
      }
      continue;
    }
    // The third level goes as AltGr, which the service types on the right Alt key.
    tanda.push_back({static_cast<std::uint16_t>(t->tecla),
                     t->modificadores & (kModificadoresBase | pe::kAltGr)});
  }
  if (!tanda.empty()) canal_.escribir(tanda);
}

BloqMayusServicio::~BloqMayusServicio() {
  if (pedido_) canal_.fijarBloqMayus(false);
}

void BloqMayusServicio::fijar(std::int64_t valor) {
  pedido_ = valor == 0;
  canal_.fijarBloqMayus(pedido_);
}

}  // namespace tramola::linux_
