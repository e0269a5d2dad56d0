#include "engine/despacho_teclas.h"

#include <algorithm>

#include "engine/teclas.h"

namespace tramola {
namespace {

constexpr int kSinFila = 0;
constexpr int kFilaRecarga = 5;

constexpr std::array<TeclasDeFilaF, 12> kFilas = {{
    {KEY_F1, {}, KEY_BRIGHTNESSDOWN},
    {KEY_F2, {}, KEY_BRIGHTNESSUP},
    {KEY_F3, {KEY_SCALE}, 0},
    // The launcher key of older keyboards stands for search, as the newer ones send it.
    {KEY_F4, {KEY_SEARCH, KEY_ALL_APPLICATIONS}, 0},
    {KEY_F5, {KEY_DICTATE}, 0},
    {KEY_F6, {kTeclaNoMolestar}, 0},
    {KEY_F7, {}, KEY_PREVIOUSSONG},
    {KEY_F8, {}, KEY_PLAYPAUSE},
    {KEY_F9, {}, KEY_NEXTSONG},
    {KEY_F10, {}, KEY_MUTE},
    {KEY_F11, {}, KEY_VOLUMEDOWN},
    {KEY_F12, {}, KEY_VOLUMEUP},
}};

using Descripcion = DescripcionAccionTecla;
constexpr Descripcion kAcciones[] = {
    {AccionTecla::mitadIzquierda, "mitadVentana", "izquierda", true, "",
     "la ventana de adelante pasa a la mitad izquierda"},
    {AccionTecla::mitadDerecha, "mitadVentana", "izquierda", false, "",
     "la ventana de adelante pasa a la mitad derecha"},
    {AccionTecla::maximizarVentana, "maximizarVentana", "", false, "",
     "la ventana de adelante llena la pantalla, o vuelve a como estaba"},
    {AccionTecla::minimizarVentana, "minimizarVentana", "", false, "",
     "minimiza la ventana de adelante"},
    {AccionTecla::abrirAtajo, "abrirAtajo", "", false, "ruta", "atajo de"},
    {AccionTecla::copiarDescargaReciente, "copiarDescargaReciente", "", false, "",
     "busca la descarga más reciente"},
    {AccionTecla::escribirArroba, "escribirArroba", "", false, "", "escribe «@» en lugar de ⌘2"},
    {AccionTecla::recargarPagina, "recargarPagina", "", false, "", "recarga la página"},
    {AccionTecla::abrirAppTeclaF, "abrirAppTeclaF", "", false, "bundleId", ""},
    {AccionTecla::mostrarDock, "mostrarDock", "", false, "", "muestra el Dock"},
    {AccionTecla::ninguna, "ninguna", "", false, "", ""},
};

bool marcado(const Evento& e) {
  return e.datosUsuario == kMarcaPropia;
}

int filaDe(std::int32_t tecla, std::int32_t TeclasDeFilaF::*campo) {
  if (tecla == 0) return kSinFila;
  for (std::size_t i = 0; i < kFilas.size(); ++i) {
    if (kFilas[i].*campo == tecla) return static_cast<int>(i) + 1;
  }
  return kSinFila;
}

int filaEspecial(std::int32_t tecla) {
  if (tecla == 0) return kSinFila;
  for (std::size_t i = 0; i < kFilas.size(); ++i) {
    const auto& e = kFilas[i].especiales;
    if (std::find(e.begin(), e.end(), tecla) != e.end()) return static_cast<int>(i) + 1;
  }
  return kSinFila;
}

// Taken; the action only on the first press of a held key.
DecisionTecla tomada(const Evento& e, AccionTecla accion, std::string_view argumento = {}) {
  // Repeats are still taken, so holding the key neither runs the action again nor lets the repeats
  // through.
  if (e.autorepeticion) return {true, AccionTecla::ninguna, {}};
  return {true, accion, argumento};
}

// In the chain's order: a combination that an earlier rule takes keeps that rule's entry (a file
// shortcut on F5 is no reload).
void agregar(std::vector<TeclaDeInteres>& v, TeclaDeInteres t) {
  auto misma = [&t](const TeclaDeInteres& o) {
    return o.tecla == t.tecla && o.modificadores == t.modificadores;
  };
  if (std::none_of(v.begin(), v.end(), misma)) v.push_back(t);
}

// The keys of row `fila` (1 to 12): the F key, and where the platform's F keys are not only
// themselves, the other keys that stand for it.
void agregarFila(std::vector<TeclaDeInteres>& v, const AjustesMotor& a, int fila, bool recarga) {
  const auto& f = kFilas[static_cast<std::size_t>(fila) - 1];
  agregar(v, {f.funcion, 0, recarga});
  if (a.teclasFSoloFunciones) return;
  for (auto e : f.especiales) {
    if (e != 0) agregar(v, {e, 0, recarga});
  }
  if (f.multimedia != 0) agregar(v, {f.multimedia, 0});
}

using Teclas = std::vector<TeclaDeInteres>;

// One rule of the chain: the presses it can take under a snapshot, for a platform that claims
// keys beforehand (none for a rule that acts only where nothing is claimed), and its decision on
// a key down.
struct ReglaTecla {
  void (*teclas)(const AjustesMotor& a, Teclas& v);
  DecisionTecla (*decidir)(const Evento& e, const AjustesMotor& a, ReglasTeclas& r);
};

constexpr std::int32_t kFlechas[] = {KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_UP};
constexpr AccionTecla kAccionesFlechas[] = {AccionTecla::mitadIzquierda, AccionTecla::mitadDerecha,
                                            AccionTecla::minimizarVentana,
                                            AccionTecla::maximizarVentana};

constexpr ReglaTecla kReglas[] = {
    // Window arrangement.
    {[](const AjustesMotor& a, Teclas& v) {
       if (!a.atajosVentanas()) return;
       for (auto f : kFlechas) agregar(v, {f, a.mascaraVentanas()});
     },
     [](const Evento& e, const AjustesMotor& a, ReglasTeclas& r) -> DecisionTecla {
       if (!a.atajosVentanas() || marcado(e) ||
           (e.modificadores & kModificadoresBase) != a.mascaraVentanas()) {
         return {};
       }
       for (std::size_t i = 0; i < std::size(kFlechas); ++i) {
         if (e.tecla == kFlechas[i]) {
           return r.hayVentanaAlFrente() ? tomada(e, kAccionesFlechas[i]) : DecisionTecla{};
         }
       }
       return {};
     }},
    // The Finder's keys.
    {nullptr,
     [](const Evento& e, const AjustesMotor&, ReglasTeclas& r) -> DecisionTecla {
       if (r.reglaFinder(e) == Veredicto::tragar) return {true, AccionTecla::ninguna, {}};
       return {};
     }},
    // Esc on alerts.
    {[](const AjustesMotor& a, Teclas& v) {
       if (a.escCierraCarteles()) agregar(v, kTeclaEsc);
     },
     [](const Evento& e, const AjustesMotor&, ReglasTeclas& r) -> DecisionTecla {
       if (r.reglaEsc(e) == Veredicto::tragar) return {true, AccionTecla::ninguna, {}};
       return {};
     }},
    // File shortcuts.
    {[](const AjustesMotor& a, Teclas& v) {
       for (const auto& c : a.combinacionesAtajos) {
         // A combination that needs Fn on a key where Fn counts can only come from a keyboard
         // that has the key: the platform sets it, so it is claimed without it where it cannot
         // be pressed.
         const Modificadores mods = c.mods & modificadoresSignificativos(c.tecla);
         if ((mods & kFn) != 0) continue;
         agregar(v, {c.tecla, mods});
       }
     },
     [](const Evento& e, const AjustesMotor&, ReglasTeclas& r) -> DecisionTecla {
       if (auto ruta = r.buscarAtajo(e)) return tomada(e, AccionTecla::abrirAtajo, *ruta);
       return {};
     }},
    // The last download's copy.
    {[](const AjustesMotor& a, Teclas& v) {
       if (a.copiarUltimaDescarga()) agregar(v, kTeclaCopiarDescarga);
     },
     [](const Evento& e, const AjustesMotor&, ReglasTeclas& r) -> DecisionTecla {
       if (r.esTeclaCopiar(e)) return tomada(e, AccionTecla::copiarDescargaReciente);
       return {};
     }},
    // Super+2 types "@".
    {[](const AjustesMotor& a, Teclas& v) {
       if (a.command2Arroba()) agregar(v, kTeclaArroba);
     },
     [](const Evento& e, const AjustesMotor& a, ReglasTeclas&) -> DecisionTecla {
       if (a.command2Arroba() && !marcado(e) && e.tecla == kTeclaArroba.tecla &&
           (e.modificadores & kModificadoresConFn) == kTeclaArroba.modificadores) {
         return tomada(e, AccionTecla::escribirArroba);
       }
       return {};
     }},
    // F5 reloads the browser in front.
    {[](const AjustesMotor& a, Teclas& v) {
       if (a.f5RecargaNavegador()) agregarFila(v, a, kFilaRecarga, true);
     },
     [](const Evento& e, const AjustesMotor& a, ReglasTeclas& r) -> DecisionTecla {
       if (a.f5RecargaNavegador() &&
           indiceTeclaF(tipo_evento::kTeclaAbajo, e, a.teclasFSoloFunciones) == kFilaRecarga &&
           r.esNavegador()) {
         return {true, AccionTecla::recargarPagina, {}};
       }
       return {};
     }},
    // F keys open applications.
    {[](const AjustesMotor& a, Teclas& v) {
       for (std::size_t i = 0; i < kFilas.size(); ++i) {
         if (a.appsTeclasF[i]) agregarFila(v, a, static_cast<int>(i) + 1, false);
       }
     },
     [](const Evento& e, const AjustesMotor& a, ReglasTeclas&) -> DecisionTecla {
       int fila = indiceTeclaF(tipo_evento::kTeclaAbajo, e, a.teclasFSoloFunciones);
       if (fila == kSinFila) return {};
       const auto& app = a.appsTeclasF[static_cast<std::size_t>(fila) - 1];
       if (app) return {true, AccionTecla::abrirAppTeclaF, *app};
       return {};
     }},
};

}  // namespace

std::span<const TeclasDeFilaF, 12> filasTeclasF() {
  return kFilas;
}

int indiceTeclaF(std::uint32_t tipo, const Evento& e, bool soloFunciones) noexcept {
  if (tipo != tipo_evento::kTeclaAbajo || e.autorepeticion || marcado(e) ||
      (e.modificadores & kModificadoresBase) != 0) {
    return kSinFila;
  }
  if (soloFunciones) return filaDe(e.tecla, &TeclasDeFilaF::funcion);
  // The media keys and the keys some keyboards send for a top-row key stand for their row with
  // or without Fn; the F keys only without it, since with it they are the keys' other meaning.
  if (int fila = filaDe(e.tecla, &TeclasDeFilaF::multimedia); fila != kSinFila) return fila;
  if (int fila = filaEspecial(e.tecla); fila != kSinFila) return fila;
  if ((e.modificadores & kFn) != 0) return kSinFila;
  return filaDe(e.tecla, &TeclasDeFilaF::funcion);
}

std::span<const DescripcionAccionTecla> descripcionesAccionesTeclas() {
  return std::span(kAcciones).first(std::size(kAcciones) - 1);
}

const DescripcionAccionTecla& descripcionAccionTecla(AccionTecla accion) {
  for (const auto& d : kAcciones) {
    if (d.accion == accion) return d;
  }
  return kAcciones[std::size(kAcciones) - 1];
}

Diccionario argumentosAccionTecla(AccionTecla accion, std::string_view argumento) {
  const auto& d = descripcionAccionTecla(accion);
  Diccionario args;
  if (!d.argumentoFijo.empty()) args.emplace(std::string(d.argumentoFijo), d.valorFijo);
  if (!d.argumentoTexto.empty())
    args.emplace(std::string(d.argumentoTexto), std::string(argumento));
  return args;
}

DecisionTecla decidirTecla(std::uint32_t tipo, const Evento& e, const AjustesMotor& a,
                           ReglasTeclas& reglas) {
  if (tipo != tipo_evento::kTeclaAbajo) return {};
  for (const auto& r : kReglas) {
    if (auto d = r.decidir(e, a, reglas); d.tomada) return d;
  }
  return {};
}

std::vector<TeclaDeInteres> teclasDeInteres(const AjustesMotor& a) {
  std::vector<TeclaDeInteres> v;
  for (const auto& r : kReglas) {
    if (r.teclas) r.teclas(a, v);
  }
  return v;
}

}  // namespace tramola
