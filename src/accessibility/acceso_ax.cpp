#include "accessibility/acceso_ax.h"

#include <cmath>
#include <limits>

#include "accessibility/plegado.h"
#include "engine/acciones_teclas.h"

namespace tramola {
namespace {

// A number read as the platform's signed 32-bit integer; none when it does not fit.
std::optional<std::int32_t> entero32(const NumeroAX& n) {
  if (!std::isfinite(n.valor) || n.valor < std::numeric_limits<std::int32_t>::min() ||
      n.valor > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(n.valor);
}

}  // namespace

ElementoAX elementoEn(const ArregloAX& arreglo, std::size_t i) {
  if (i >= arreglo.size()) return {};
  const ElementoAX* e = arreglo[i].como<ElementoAX>();
  return e ? *e : ElementoAX{};
}

ElementoAX AccesoAX::elementoApp(std::int32_t pid, float espera) {
  ElementoAX app = ax_.elementoAplicacion(pid);
  ax_.fijarTiempoEspera(app, espera);
  return app;
}

bool AccesoAX::leerBooleanoAX(const ElementoAX& elemento, std::string_view atributo, bool omision) {
  auto l = ax_.copiarAtributo(elemento, atributo);
  if (l.resultado != ResultadoAX::exito || !l.valor) return omision;
  const bool* b = l.valor->como<bool>();
  return b ? *b : omision;
}

std::optional<std::string> AccesoAX::leerTextoAX(const ElementoAX& elemento,
                                                 std::string_view atributo) {
  auto l = ax_.copiarAtributo(elemento, atributo);
  if (l.resultado != ResultadoAX::exito || !l.valor) return std::nullopt;
  const std::string* s = l.valor->como<std::string>();
  if (!s) return std::nullopt;
  return *s;
}

ElementoAX AccesoAX::copiarElemento(const ElementoAX& elemento, std::string_view atributo) {
  auto l = ax_.copiarAtributo(elemento, atributo);
  if (l.resultado != ResultadoAX::exito || !l.valor) return {};
  const ElementoAX* e = l.valor->como<ElementoAX>();
  return e ? *e : ElementoAX{};
}

std::optional<ArregloAX> AccesoAX::copiarArreglo(const ElementoAX& elemento,
                                                 std::string_view atributo) {
  auto l = ax_.copiarAtributo(elemento, atributo);
  if (l.resultado != ResultadoAX::exito || !l.valor) return std::nullopt;
  const ArregloAX* a = l.valor->como<ArregloAX>();
  if (!a) return std::nullopt;
  return *a;
}

VentanaEnfocada AccesoAX::ventanaEnfocada(bool quierePid, bool quiereNumero) {
  VentanaEnfocada r;
  auto app = espacio_.appDelFrente();
  if (!app) return r;
  if (quierePid) r.pid = app->pid;
  r.ventana =
      copiarElemento(elementoApp(app->pid, espera_ax::kVentanaEnfocada), ax::kVentanaEnfocada);
  // Looked up even without a focused window: the number is only ever a key.
  if (quiereNumero) {
    if (auto lista = lista_.ventanasEnPantalla()) {
      for (const auto& v : *lista) {
        if (v.pid == app->pid && v.capa == 0) {
          r.numeroVentana = v.numero;
          break;
        }
      }
    }
  }
  return r;
}

bool AccesoAX::pulsarItemMenu(std::int32_t pid, std::string_view identificador) {
  ElementoAX app = elementoApp(pid, espera_ax::kMenuPorIdentificador);
  ElementoAX barra = copiarElemento(app, ax::kBarraMenus);
  if (!barra) return false;
  ElementoAX item = buscarPorIdentificador(barra, identificador, 0);
  if (!item || !leerBooleanoAX(item, ax::kHabilitado, true)) return false;
  return ax_.realizarAccion(item, ax::kPulsar) == ResultadoAX::exito;
}

ElementoAX AccesoAX::buscarPorIdentificador(const ElementoAX& elemento,
                                            std::string_view identificador, int profundidad) {
  if (profundidad > kProfundidadMaximaMenu) return {};
  auto lista = hijos(elemento);
  if (!lista) return {};
  for (const auto& valor : *lista) {
    const ElementoAX* hijo = valor.como<ElementoAX>();
    if (!hijo) continue;
    auto id = leerTextoAX(*hijo, ax::kIdentificador);
    if (id && *id == identificador) return *hijo;
    if (auto r = buscarPorIdentificador(*hijo, identificador, profundidad + 1)) return r;
  }
  return {};
}

bool AccesoAX::pulsarItemConAtajo(std::int32_t pid, std::string_view caracter,
                                  std::int32_t modificadores) {
  if (pid == 0) return false;
  ElementoAX app = elementoApp(pid, espera_ax::kMenuPorAtajo);
  ElementoAX barra = copiarElemento(app, ax::kBarraMenus);
  if (!barra) return false;
  auto itemsBarra = hijos(barra);
  if (!itemsBarra) return false;
  for (const auto& valor : *itemsBarra) {
    const ElementoAX* itemBarra = valor.como<ElementoAX>();
    if (!itemBarra) continue;
    auto menus = hijos(*itemBarra);
    if (!menus || menus->empty()) continue;
    ElementoAX menu = elementoEn(*menus, 0);
    if (!menu) continue;
    // Only the items placed directly in the menu: submenus are not entered.
    auto items = hijos(menu);
    if (!items) continue;
    for (const auto& v : *items) {
      const ElementoAX* item = v.como<ElementoAX>();
      if (!item) continue;
      auto c = leerTextoAX(*item, ax::kCaracterAtajo);
      std::int32_t mods = -1;
      auto m = ax_.copiarAtributo(*item, ax::kModificadoresAtajo);
      if (m.valor) {
        if (const NumeroAX* n = m.valor->como<NumeroAX>()) mods = entero32(*n).value_or(-1);
      }
      if (!c || !igualesSinMayusculas(*c, caracter) || mods != modificadores) continue;
      // A press that fails lets the search go on.
      if (ax_.realizarAccion(*item, ax::kPulsar) == ResultadoAX::exito) return true;
    }
  }
  return false;
}

void AccesoAX::pulsarTecla(std::int32_t tecla, Modificadores modificadores, char16_t caracter) {
  publicarPulsacion(eventos_, tecla, modificadores, caracter);
}

}  // namespace tramola
