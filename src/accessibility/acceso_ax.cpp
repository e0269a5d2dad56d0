/*
 * Presses another application's menu items through the accessibility tree, and posts plain key
 * presses. Both menu searches begin at the menu bar of an element that already carries a waiting
 * time. They differ in reach: by identifier the search descends through nested levels, by shortcut
 * it stays on each menu's direct items.
 */
#include "accessibility/acceso_ax.h"

#include "accessibility/plegado.h"
#include "engine/acciones_teclas.h"

namespace tramola {

ElementoAX AccesoAX::elementoApp(std::int32_t pid, float espera) {
  ElementoAX app = ax_.aplicacion(pid);
  ax_.fijarTiempoEspera(app, espera);
  return app;
}

// A failed reading looks the same as no children, so a search passes over that branch and goes on.
std::vector<ElementoAX> AccesoAX::hijos(const ElementoAX& elemento) {
  return ax_.hijos(elemento).value_or(std::vector<ElementoAX>{});
}

EstadosAX AccesoAX::estados(const ElementoAX& elemento) {
  return ax_.estados(elemento).value_or(EstadosAX{});
}

bool AccesoAX::pulsarItemMenu(std::int32_t pid, std::string_view identificador) {
  ElementoAX barra = ax_.barraMenus(elementoApp(pid, espera_ax::kMenuPorIdentificador));
  if (!barra) return false;
  ElementoAX item = buscarPorIdentificador(barra, identificador, 0);
  // The first match decides: if it is disabled, no other item with that identifier is tried.
  if (!item || !estados(item).habilitado) return false;
  return ax_.pulsar(item);
}

ElementoAX AccesoAX::buscarPorIdentificador(const ElementoAX& elemento,
                                            std::string_view identificador, int profundidad) {
  // Depth 0 compares the bar's own children, so the deepest elements compared lie
  // kProfundidadMaximaMenu + 1 levels below the bar.
  if (profundidad > kProfundidadMaximaMenu) return {};
  for (const auto& hijo : hijos(elemento)) {
    if (ax_.identificador(hijo) == identificador) return hijo;
    if (auto r = buscarPorIdentificador(hijo, identificador, profundidad + 1)) return r;
  }
  return {};
}

bool AccesoAX::pulsarItemConAtajo(std::int32_t pid, std::string_view caracter,
                                  std::int32_t modificadores) {
  if (pid == 0) return false;
  ElementoAX barra = ax_.barraMenus(elementoApp(pid, espera_ax::kMenuPorAtajo));
  if (!barra) return false;
  for (const auto& menu : hijos(barra)) {
    // Only the items placed directly in the menu: submenus are not entered.
    for (const auto& item : hijos(menu)) {
      auto a = ax_.atajo(item);
      // Modifiers must be equal, so an extra one rules the item out; only the character ignores
      // case.
      if (!a || a->modificadores != modificadores || !igualesSinMayusculas(a->caracter, caracter)) {
        continue;
      }
      // A press that fails lets the search go on.
      if (ax_.pulsar(item)) return true;
    }
  }
  return false;
}

void AccesoAX::pulsarTecla(std::int32_t tecla, Modificadores modificadores, char16_t caracter) {
  publicarPulsacion(eventos_, tecla, modificadores, caracter);
}

}  // namespace tramola
