/*
 * Derives the menu-bar icon and rows from an EstadoShell, with no state of its own. A constant
 * table gives the order and the condition of each row; filasMenu() filters it and fills in the
 * texts that depend on the state. Equal states therefore give equal results, which can be
 * compared.
 */
#include "app/menu_barra.h"

namespace tramola {
namespace {

enum class Cuando { siempre, hayVersionPendiente, sinPermiso };

struct DefinicionFila {
  TipoFilaMenu tipo;
  Cuando cuando;
  // Null marks a text made at run time, which is the case for the install row and the version
  // label.
  const char* texto;  // the install row builds its own
  const char* atajo;
  AccionMenu accion;
};

constexpr TipoFilaMenu kBoton = TipoFilaMenu::boton;
constexpr TipoFilaMenu kSeparador = TipoFilaMenu::separador;

// Top to bottom; a row whose condition does not hold is left out, not disabled.
constexpr DefinicionFila kMenu[] = {
    {kBoton, Cuando::hayVersionPendiente, nullptr, "", AccionMenu::buscarActualizaciones},
    {kSeparador, Cuando::hayVersionPendiente, "", "", AccionMenu::ninguna},
    {kBoton, Cuando::sinPermiso, "Dar permiso de Accesibilidad…", "",
     AccionMenu::mostrarVentanaPermiso},
    {kSeparador, Cuando::sinPermiso, "", "", AccionMenu::ninguna},
    {kBoton, Cuando::siempre, "Ajustes…", "⌘,", AccionMenu::mostrarVentanaAjustes},
    {kBoton, Cuando::siempre, "Buscar actualizaciones…", "", AccionMenu::buscarActualizaciones},
    {kSeparador, Cuando::siempre, "", "", AccionMenu::ninguna},
    {TipoFilaMenu::etiqueta, Cuando::siempre, nullptr, "", AccionMenu::ninguna},
    {kBoton, Cuando::siempre, "Salir", "⌘Q", AccionMenu::salir},
};

// The conditions are independent: with a pending version and no permission all nine rows appear,
// while with the permission and nothing pending only the last five remain.
bool vale(Cuando c, const EstadoShell& s) {
  switch (c) {
    case Cuando::siempre:
      return true;
    case Cuando::hayVersionPendiente:
      return s.versionPendiente.has_value();
    case Cuando::sinPermiso:
      return !s.concedido;
  }
  return false;
}

}  // namespace

// The order of the tests is the priority: a missing permission hides a pending update in the icon,
// though the menu still lists both.
std::string iconoBarra(const EstadoShell& s) {
  if (!s.concedido) return "hand.raised.slash";
  if (s.versionPendiente) return "arrow.down.circle";
  return "hand.draw";
}

std::vector<FilaMenu> filasMenu(const EstadoShell& s) {
  std::vector<FilaMenu> filas;
  for (const auto& d : kMenu) {
    if (!vale(d.cuando, s)) continue;
    // The null check is needed because a std::string must not be built from a null pointer.
    FilaMenu f{d.tipo, d.texto ? d.texto : "", d.atajo, true, d.accion};
    if (d.tipo == TipoFilaMenu::etiqueta) f.texto = "Tramola " + s.version.value_or("");
    if (d.cuando == Cuando::hayVersionPendiente && d.tipo == kBoton) {
      // The dereference relies on vale() having dropped this row when versionPendiente is empty.
      f.texto = "Instalar la versión " + *s.versionPendiente + "…";
    }
    // Without a controller nothing can start a check; the install row only exists with one.
    if (d.accion == AccionMenu::buscarActualizaciones && d.cuando == Cuando::siempre) {
      f.habilitada = s.hayControlador;
    }
    filas.push_back(std::move(f));
  }
  return filas;
}

}  // namespace tramola
