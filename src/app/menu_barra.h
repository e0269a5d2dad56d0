#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tramola {

// What choosing a row of the menu-bar menu does.
enum class AccionMenu {
  ninguna,
  buscarActualizaciones,
  mostrarVentanaPermiso,
  mostrarVentanaAjustes,
  salir,
};

enum class TipoFilaMenu { boton, separador, etiqueta };

// One row of the menu-bar menu as the user sees it.
struct FilaMenu {
  TipoFilaMenu tipo = TipoFilaMenu::boton;
  std::string texto;
  std::string atajo;  // "⌘," and the like; empty for none
  bool habilitada = true;
  AccionMenu accion = AccionMenu::ninguna;
  bool operator==(const FilaMenu&) const = default;
};

// What the menu-bar item depends on.
struct EstadoShell {
  bool concedido = false;                       // the Accessibility permission
  std::optional<std::string> versionPendiente;  // an update announced in the menu
  bool hayControlador = false;                  // updates can be checked at all
  std::optional<std::string> version;           // this copy's short version
};

// The menu-bar item: its icon (a symbol name) and its menu, top to bottom.
struct Barra {
  std::string icono;
  std::vector<FilaMenu> menu;
  std::string ayuda{};  // hover text of the item; empty for the application's name
  bool operator==(const Barra&) const = default;
};

std::string iconoBarra(const EstadoShell& s);
std::vector<FilaMenu> filasMenu(const EstadoShell& s);
inline Barra barraDe(const EstadoShell& s) {
  return {iconoBarra(s), filasMenu(s)};
}

}  // namespace tramola
