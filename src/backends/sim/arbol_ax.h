#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/accesibilidad.h"
#include "platform/geometria.h"

namespace tramola::sim {

struct NodoAX;
using NodoAXPtr = std::shared_ptr<NodoAX>;

// One element of an application's accessibility tree on the simulated desktop. The tree's shape
// is fixed once the application is added; writes change attributes and frames only.
struct NodoAX : std::enable_shared_from_this<NodoAX> {
  std::string id;  // unique on the desktop
  // Plain attributes (role, title, identifier, enabled, anything else), never elements.
  std::map<std::string, ValorAX, std::less<>> atributos;
  // "AXPosition" and "AXSize", accessibility coordinates; writes to those move it.
  std::optional<Rect> marco;
  // "AXChildren"; none: the element has no such attribute.
  std::optional<std::vector<NodoAXPtr>> hijos;
  std::optional<std::string> cancelar;         // id of the element "AXCancelButton" gives
  bool enfocada = false;                       // the application's focused window
  double demora = 0;                           // how long every message to it takes
  std::set<std::string, std::less<>> rechaza;  // attributes and actions that report an error

  // Filled in when the application is added.
  NodoAX* padre = nullptr;
  std::int32_t pid = 0;
};

}  // namespace tramola::sim
