/*
 * Lets the Esc key dismiss an alert by pressing one of its buttons through accessibility. reglaEsc
 * uses the analysis held in enMemoria_, or makes one on the spot, and when that found a button it
 * swallows the key and queues the press. analizarCartel picks the window or its sheet, decides
 * whether it counts as an alert, and walks its tree for a button whose normalised title is a
 * dismissing one. Once seguirFrente has been called, a front change drops the held analysis and
 * schedules two new ones, with cambios_ telling current ones from outdated.
 */
#include "accessibility/carteles_esc.h"

#include <set>

#include "accessibility/plegado.h"
#include "engine/acciones_gestos.h"
#include "engine/teclas.h"

namespace tramola {
namespace {

// The deepest level of the button search: great-great-grandchildren of the window.
constexpr int kProfundidadBoton = 3;

// A role that could not be read equals neither value, so it counts as no dialog.
bool esDialogo(std::optional<RolAX> rol) {
  return rol == RolAX::dialogo || rol == RolAX::alerta;
}

constexpr std::string_view kElipsis = "\u2026";
constexpr std::string_view kApostrofoTipografico = "\u2019";

// Built once, on first use, with the same normalisation the searched titles get: "Más tarde" is
// held as "mas tarde".
const std::set<std::string, std::less<>>& normalizados() {
  static const auto conjunto = [] {
    std::set<std::string, std::less<>> s;
    for (auto t : titulosDescartar()) s.insert(normalizarTitulo(t));
    return s;
  }();
  return conjunto;
}

// The titles of a window's own close button.
bool esTituloCierre(std::string_view titulo) {
  const std::string t = normalizarTitulo(titulo);
  return t == normalizarTitulo("Close") || t == normalizarTitulo("Cerrar");
}

}  // namespace

const std::array<std::string_view, 17>& titulosDescartar() {
  static constexpr std::array<std::string_view, 17> titulos = {"Ignorar",
                                                               "Cancelar",
                                                               "Cerrar",
                                                               "Ahora no",
                                                               "No ahora",
                                                               "Más tarde",
                                                               "Recordar más tarde",
                                                               "Recordármelo más tarde",
                                                               "Omitir",
                                                               "Ignore",
                                                               "Cancel",
                                                               "Close",
                                                               "Not Now",
                                                               "Later",
                                                               "Remind Me Later",
                                                               "Skip",
                                                               "Dismiss"};
  return titulos;
}

// Trimming comes first, so " Más tarde... " loses its blanks, then its three dots one by one, and
// folds to "mas tarde". "Later …" ends as "later " and matches nothing.
std::string normalizarTitulo(std::string_view titulo) {
  std::string_view s = recortarBlancos(titulo);
  // Dots and ellipses only: a space left before them stays.
  for (;;) {
    if (s.ends_with('.')) {
      s.remove_suffix(1);
    } else if (s.ends_with(kElipsis)) {
      s.remove_suffix(kElipsis.size());
    } else {
      break;
    }
  }
  std::string plegado = plegarMayusculasYDiacriticos(s);
  std::string r;
  r.reserve(plegado.size());
  std::string_view resto = plegado;
  for (auto p = resto.find(kApostrofoTipografico); p != std::string_view::npos;
       p = resto.find(kApostrofoTipografico)) {
    r.append(resto.substr(0, p)).push_back('\'');
    resto.remove_prefix(p + kApostrofoTipografico.size());
  }
  r.append(resto);
  return r;
}

bool esTituloDescartar(const std::optional<std::string>& titulo) {
  if (!titulo || titulo->empty()) return false;
  return normalizados().count(normalizarTitulo(*titulo)) > 0;
}

Veredicto CartelesEsc::reglaEsc(const Evento& evento) {
  // The tests on the event alone come first, so other keys cost no accessibility message.
  if (evento.tipo != tipo_evento::kTeclaAbajo || !ajustes_.escCierraCarteles() ||
      evento.tecla != KEY_ESC || evento.datosUsuario == kMarcaPropia || evento.autorepeticion ||
      (evento.modificadores & kModificadoresBase) != 0) {
    return Veredicto::pasar;
  }
  AnalisisCartel analisis;
  if (enMemoria_) {
    analisis = std::move(*enMemoria_);
  } else {
    analisis = analizarCartel();
  }
  // What was found holds until the front window changes, where that is followed; but a button
  // pressed is gone: the next Esc looks again.
  enMemoria_.reset();
  // An empty analysis stands for both ninguna and cancelPropio, since either lets Esc pass.
  // Without a subscription nothing would clear it, so it is not kept and the next Esc looks
  // afresh.
  if (frente_ && analisis.decision != DecisionCartel::descartar) enMemoria_ = AnalisisCartel{};
  if (analisis.decision != DecisionCartel::descartar) return Veredicto::pasar;
  // The element travels inside the action until the press runs. The key is swallowed before the
  // outcome of that press is known.
  despachador_.despacharAccion(
      Accion{"pulsarBoton", {}, [this, boton = std::move(analisis.boton)] { pulsarBoton(boton); }});
  return Veredicto::tragar;
}

AnalisisCartel CartelesEsc::analizarCartel() {
  auto app = espacio_.appDelFrente();
  if (!app) return {};
  // A menu-bar or background application's front window is taken for an alert, whatever it is.
  bool regular = app->politica == PoliticaActivacion::regular;
  Accesibilidad& a = ax_.accesibilidad();
  ElementoAX ventana;
  {
    ElementoAX elementoApp = ax_.elementoApp(app->pid, espera_ax::kCartel);
    ventana = a.ventanaEnfocada(elementoApp);
    if (!ventana && !regular) {
      if (auto ventanas = a.ventanas(elementoApp); ventanas && !ventanas->empty()) {
        ventana = std::move(ventanas->front());
      }
    }
  }
  if (!ventana) return {};
  a.fijarTiempoEspera(ventana, espera_ax::kCartel);
  // A dialog attached to a document window (a sheet) is what the user sees.
  for (const auto& hijo : ax_.hijos(ventana)) {
    a.fijarTiempoEspera(hijo, espera_ax::kCartel);
    if (esDialogo(a.rol(hijo))) {
      // The loop walks the vector that hijos returned by value, so replacing ventana does not
      // disturb it. The states, role and search below then refer to the sheet.
      ventana = hijo;
      break;
    }
  }
  EstadosAX estados = ax_.estados(ventana);
  // An ordinary window of a regular application stops here; a dialog role or the modal state alone
  // is enough to go on.
  if (!esDialogo(a.rol(ventana)) && !estados.modal && regular) return {};
  if (estados.cancelaSola) return {DecisionCartel::cancelPropio, {}};
  ElementoAX boton = buscarBotonDescartar(ventana, 0);
  if (!boton) return {};
  return {DecisionCartel::descartar, std::move(boton)};
}

// With "Close" first and "Not Now" deeper in the tree, the walk notes the former, goes on and
// returns the latter.
ElementoAX CartelesEsc::buscarBotonDescartar(const ElementoAX& elemento, int profundidad) {
  ElementoAX cierre;
  if (auto r = buscarBoton(elemento, profundidad, cierre)) return r;
  return cierre;
}

ElementoAX CartelesEsc::buscarBoton(const ElementoAX& elemento, int profundidad,
                                    ElementoAX& cierre) {
  Accesibilidad& a = ax_.accesibilidad();
  for (const auto& hijo : ax_.hijos(elemento)) {
    // Still inside the event tap: every element answers within the analysis' bound.
    a.fijarTiempoEspera(hijo, espera_ax::kCartel);
    auto rol = a.rol(hijo);
    if (rol == RolAX::boton) {
      auto nombre = a.nombre(hijo);
      if (esTituloDescartar(nombre) && ax_.estados(hijo).habilitado) {
        // The title test has already ruled out an empty optional, so nombre can be dereferenced.
        if (!esTituloCierre(*nombre)) return hijo;
        if (!cierre) cierre = hijo;
      }
      continue;
    }
    // The search starts at 0 with the window's children, so at 3 the child at hand is on the
    // fourth level and its own children are not read.
    if (profundidad == kProfundidadBoton) continue;
    // Long message bodies hold no buttons.
    if (rol == RolAX::texto && ax_.estados(hijo).multilinea) continue;
    if (auto r = buscarBoton(hijo, profundidad + 1, cierre)) return r;
  }
  return {};
}

void CartelesEsc::seguirFrente(ColaPrincipal& cola) {
  // Set before subscribing, because frenteCambio uses the pointer without testing it. The queue
  // must outlive the subscription.
  cola_ = &cola;
  frente_ = espacio_.alCambiarFrente([this] { frenteCambio(); });
}

void CartelesEsc::frenteCambio() {
  ++cambios_;
  enMemoria_.reset();
  for (double tras : {kAnalisisTrasCambio, kAnalisisDeNuevo}) {
    // Each task carries the count it was scheduled under: if change 8 comes 0.2 s after change 7,
    // the 0.5 s task of 7 finds 8 and does nothing.
    cola_->publicarTras(tras, vigencia_.mientrasViva([this, cambio = cambios_] {
      if (cambio == cambios_) analizarEnMemoria();
    }));
  }
}

void CartelesEsc::analizarEnMemoria() {
  if (!ajustes_.escCierraCarteles()) return;
  // The second analysis replaces the first, so a dialog with no button at 0.05 s can still be
  // found at 0.5 s.
  enMemoria_ = analizarCartel();
}

void CartelesEsc::pulsarBoton(const ElementoAX& boton) {
  Accesibilidad& a = ax_.accesibilidad();
  // The press runs on the main queue, outside the tap: it may wait as long as any action.
  a.fijarTiempoEspera(boton, 0);
  a.pulsar(boton);
}

}  // namespace tramola
