#include "accessibility/finder_navegador.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/acciones_gestos.h"
#include "engine/teclas.h"

namespace tramola {
namespace {

// The Finder's Go menu, counted from the Apple menu.
constexpr std::size_t kIndiceMenuIr = 5;

// Where the user types: a text of one line or several, a search field, a combo box.
bool esRolDeTexto(RolAX rol) {
  return rol == RolAX::texto || rol == RolAX::combo;
}

}  // namespace

const std::array<std::string_view, 10>& navegadores() {
  static constexpr std::array<std::string_view, 10> lista = {
      "com.google.Chrome",     "com.google.Chrome.beta",     "com.google.Chrome.canary",
      "com.apple.Safari",      "company.thebrowser.Browser", "com.brave.Browser",
      "com.microsoft.edgemac", "org.mozilla.firefox",        "com.operasoftware.Opera",
      "com.vivaldi.Vivaldi"};
  return lista;
}

void FinderYNavegador::encolar(const char* nombre, void (FinderYNavegador::*accion)()) {
  // The action runs later through a captured pointer to this object, which must still exist by
  // then.
  despachador_.despacharAccion(Accion{nombre, {}, [this, accion] { (this->*accion)(); }});
}

Veredicto FinderYNavegador::reglaFinder(const Evento& evento) {
  if (evento.tipo != tipo_evento::kTeclaAbajo) return Veredicto::pasar;
  auto tecla = evento.tecla;
  bool intro = (tecla == KEY_KPENTER || tecla == KEY_ENTER) && ajustes_.finderEnterAbre();
  bool borrar = tecla == KEY_BACKSPACE && ajustes_.finderBorrarAtras();
  if (!intro && !borrar) return Veredicto::pasar;
  // The engine's own Return and ⌘↓ must reach the Finder.
  if (evento.datosUsuario == kMarcaPropia) return Veredicto::pasar;
  auto m = evento.modificadores & kModificadoresBase;
  bool conOpcion = intro && m == kAlt;
  if (m != 0 && !conOpcion) return Veredicto::pasar;
  if (!contextoFinder()) return Veredicto::pasar;
  if (borrar) {
    encolar("irAtrasFinder", &FinderYNavegador::irAtrasFinder);
  } else if (evento.autorepeticion) {
    // Held Return: opening once is enough, and the repeats must not reach the Finder either.
  } else if (conOpcion) {
    encolar("renombrarEnFinder", &FinderYNavegador::renombrarEnFinder);
  } else {
    encolar("abrirEnFinder", &FinderYNavegador::abrirEnFinder);
  }
  return Veredicto::tragar;
}

bool FinderYNavegador::contextoFinder() {
  auto app = espacio_.appDelFrente();
  if (!app || app->bundleId != kBundleFinder) return false;
  Accesibilidad& a = ax_.accesibilidad();
  ElementoAX foco = a.elementoEnfocado(ax_.elementoApp(app->pid, espera_ax::kFocoFinder));
  if (!foco) return true;
  // This runs inside the event tap: the focused element answers within the same bound as the
  // application, not the platform's default of several seconds.
  a.fijarTiempoEspera(foco, espera_ax::kFocoFinder);
  auto rol = a.rol(foco);
  return rol && !esRolDeTexto(*rol);
}

void FinderYNavegador::irAtrasFinder() {
  auto apps = espacio_.appsEnEjecucion();
  auto finder = std::find_if(apps.begin(), apps.end(),
                             [](const AppEnEjecucion& a) { return a.bundleId == kBundleFinder; });
  if (finder == apps.end()) return;
  Accesibilidad& a = ax_.accesibilidad();
  auto menus = ax_.hijos(a.barraMenus(ax_.elementoApp(finder->pid, espera_ax::kAtrasFinder)));
  if (menus.size() <= kIndiceMenuIr) return;
  auto items = ax_.hijos(menus[kIndiceMenuIr]);
  if (items.empty()) return;
  if (!ax_.estados(items[0]).habilitado) return;
  a.pulsar(items[0]);
}

void FinderYNavegador::renombrarEnFinder() {
  ax_.pulsarTecla(KEY_ENTER, 0, 0);
}

void FinderYNavegador::abrirEnFinder() {
  ax_.pulsarTecla(KEY_DOWN, kSuper, 0);
}

bool FinderYNavegador::esNavegador() const {
  // The views point into the static list of literals, so they stay valid as long as the set does.
  static const std::set<std::string_view, std::less<>> conjunto(navegadores().begin(),
                                                                navegadores().end());
  auto app = espacio_.appDelFrente();
  return app && app->bundleId && conjunto.count(*app->bundleId) > 0;
}

void FinderYNavegador::recargarPagina() {
  auto app = espacio_.appDelFrente();
  std::int32_t pid = app ? app->pid : 0;
  // 0 is Command alone in the menus' key-equivalent modifiers.
  if (pid != 0 && ax_.pulsarItemConAtajo(pid, "R", 0)) return;
  ax_.pulsarTecla(KEY_R, kSuper, u'r');
}

}  // namespace tramola
