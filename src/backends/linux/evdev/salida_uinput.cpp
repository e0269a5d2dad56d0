#include "backends/linux/evdev/salida_uinput.h"

#include <linux/input-event-codes.h>

#include <cstring>
#include <string>

#include "backends/linux/evdev/traduccion_evdev.h"
#include "platform/teclado.h"

namespace tramola::linux_ {
namespace {

constexpr CodigoEvdev kEscritos[] = {
    // The three-finger tap's click.
    {EV_KEY, BTN_MIDDLE},
    // The media keys of the gestures: volume and brightness steps, play / pause, songs.
    {EV_KEY, KEY_VOLUMEUP},
    {EV_KEY, KEY_VOLUMEDOWN},
    {EV_KEY, KEY_BRIGHTNESSUP},
    {EV_KEY, KEY_BRIGHTNESSDOWN},
    {EV_KEY, KEY_PLAYPAUSE},
    {EV_KEY, KEY_NEXTSONG},
    {EV_KEY, KEY_PREVIOUSSONG},
    // The keys that key actions type: "@" (Shift 2), and the Finder's Return, Super+↓ and
    // Super+R.
    {EV_KEY, KEY_LEFTSHIFT},
    {EV_KEY, KEY_2},
    {EV_KEY, KEY_ENTER},
    {EV_KEY, KEY_LEFTMETA},
    {EV_KEY, KEY_DOWN},
    {EV_KEY, KEY_R},
};

constexpr CodigoEvdev kParaClasificar[] = {
    {EV_KEY, BTN_LEFT},
    {EV_REL, REL_X},
    {EV_REL, REL_Y},
};

constexpr DescripcionDispositivo kDescripcion{"Tramola", kEscritos, kParaClasificar};

constexpr Modificadores kModificadoresConTecla = kModificadoresBase;

}  // namespace

const DescripcionDispositivo& descripcionTramola() {
  return kDescripcion;
}

ManijaTap SalidaUinput::crearTap(UbicacionTap ubicacion, OpcionTap opcion, std::uint64_t mascara,
                                 CallbackTap callback) {
  if (!resto_) return nullptr;
  return resto_->crearTap(ubicacion, opcion, mascara, std::move(callback));
}

std::optional<Punto> SalidaUinput::posicionPuntero() {
  if (!resto_) return Punto{};
  return resto_->posicionPuntero();
}

void SalidaUinput::publicar(const Evento& e, UbicacionTap ubicacion) {
  namespace te = tipo_evento;
  const bool esTecla = e.tipo == te::kTeclaAbajo || e.tipo == te::kTeclaArriba;
  // A media key is the device's, the same everywhere: it goes as it is, whatever is held.
  if (esTecla && esTeclaMultimedia(e.tecla)) {
    return cambiar(static_cast<std::uint16_t>(e.tecla), e.tipo == te::kTeclaAbajo);
  }
  // Where an X display is there, other keys go through it: which key gives a character depends
  // on the user's layout, which the virtual device cannot see, and the X side marks its own keys
  // so the taps never take them again.
  if (resto_ && esTecla) return resto_->publicar(e, ubicacion);
  switch (e.tipo) {
    case te::kIzquierdoAbajo:
      return cambiar(evdevDeBoton(0), true);
    case te::kIzquierdoArriba:
      return cambiar(evdevDeBoton(0), false);
    case te::kOtroAbajo:
      return cambiar(evdevDeBoton(e.boton), true);
    case te::kOtroArriba:
      return cambiar(evdevDeBoton(e.boton), false);
    case te::kTeclaAbajo:
      return tecla(e, true);
    case te::kTeclaArriba:
      return tecla(e, false);
    default:
      return;
  }
}

void SalidaUinput::tecla(const Evento& e, bool abajo) {
  std::uint16_t codigo;
  Modificadores modificadores = e.modificadores & kModificadoresConTecla;
  if (!e.texto.empty()) {
    const auto t = teclaDeCaracter(e.texto.front());
    if (!t) {
      if (!avisadoTexto_) {
        avisadoTexto_ = true;
        registro_.escribir(
            "Tramola: el dispositivo virtual escribe como un teclado de EE. UU. y no tiene tecla "
            "para el carácter " +
            std::to_string(static_cast<unsigned>(e.texto.front())) + "; no se envía");
      }
      return;
    }
    codigo = t->evdev;
    if (t->mayusculas) modificadores |= kMayus;
  } else {
    // Outside the kernel's codes there is no key to press.
    codigo = e.tecla > 0 && e.tecla < static_cast<std::int32_t>(kCodigos)
                 ? static_cast<std::uint16_t>(e.tecla)
                 : KEY_RESERVED;
  }
  if (abajo) {
    for (const auto& m : tablaModificadoresEvdev()) {
      if ((modificadores & m.modificador) && !(modificadores_ & m.modificador)) {
        cambiar(m.evdev, true);
        modificadores_ |= m.modificador;
      }
    }
    cambiar(codigo, true);
    return;
  }
  cambiar(codigo, false);
  const auto tabla = tablaModificadoresEvdev();
  for (auto it = tabla.rbegin(); it != tabla.rend(); ++it) {
    if (modificadores_ & it->modificador) cambiar(it->evdev, false);
  }
  modificadores_ = 0;
}

void SalidaUinput::cambiar(std::uint16_t codigo, bool abajo) {
  static const std::bitset<kCodigos> declarados = [] {
    std::bitset<kCodigos> b;
    for (const auto& c : kEscritos) {
      if (c.tipo == EV_KEY) b.set(c.codigo);
    }
    return b;
  }();
  if (codigo >= kCodigos || !declarados.test(codigo)) return avisarSinCodigo(codigo);
  int r = destino_.escribir(EV_KEY, codigo, abajo ? 1 : 0);
  if (r == 0) r = destino_.escribir(EV_SYN, SYN_REPORT, 0);
  if (r == 0) {
    avisadoError_ = false;
  } else if (!avisadoError_) {
    avisadoError_ = true;
    registro_.escribir(std::string("Tramola: no se pudo escribir en el dispositivo virtual: ") +
                       std::strerror(-r));
  }
}

void SalidaUinput::avisarSinCodigo(std::uint16_t codigo) {
  const std::size_t i = codigo < kCodigos ? codigo : 0;
  if (avisados_.test(i)) return;
  avisados_.set(i);
  registro_.escribir(
      codigo == KEY_RESERVED
          ? std::string("Tramola: una tecla o un botón sin código del núcleo; no se envía")
          : "Tramola: el dispositivo virtual no declara el código " + std::to_string(codigo) +
                "; no se envía");
}

}  // namespace tramola::linux_
