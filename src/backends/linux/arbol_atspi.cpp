/*
 * Reads and presses nodes of the AT-SPI tree through libatspi and turns its answers into
 * optionals, plain structs and counted handles. Callers start at aplicacion, which finds a process
 * on the desktop and checks that the bus is available, and pass the nodes they get to the other
 * methods. The operations on a node refuse an empty one, set the wait and then release the errors
 * and objects that libatspi hands over. The availability answer and the process ids per bus name
 * are remembered between calls.
 */
#include "backends/linux/arbol_atspi.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tramola::linux_ {
namespace {

// libatspi bounds every D-Bus call by one process-wide timeout: set before each call.
void fijarEspera(float segundos) {
  // 0 stands for the default wait. 0.25 s becomes 250 ms, and the lower bound of 1 keeps a tiny
  // value such as 0.0001 s from rounding to 0. The second argument is libatspi's allowance for
  // applications that are starting up; giving it the same value keeps them from waiting longer.
  float s = segundos > 0 ? segundos : ArbolAtspi::kEsperaPorOmision;
  int ms = std::max(1, static_cast<int>(std::lround(s * 1000)));
  atspi_set_timeout(ms, ms);
}

// The value when the call reported no error; the error is dropped either way.
template <class T>
std::optional<T> sinError(T valor, GError* error) {
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return valor;
}

// Takes ownership of both the string and the error and frees them. A null string without an error
// also gives nullopt, while an empty string is a value.
std::optional<std::string> texto(gchar* s, GError* error) {
  if (error) g_error_free(error);
  if (!s) return std::nullopt;
  std::string r(s);
  g_free(s);
  if (error) return std::nullopt;
  return r;
}

bool igualesSinMayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // holding a UTF-8 byte can be. The names compared against are ASCII.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Reduces libatspi's roles to the few the element tree tells apart: alerts and file choosers count
// as dialogs, check and radio items as menu items. New roles fall into otro.
RolAtspi rolDe(AtspiRole r) {
  switch (r) {
    case ATSPI_ROLE_APPLICATION:
      return RolAtspi::aplicacion;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
      return RolAtspi::marco;
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
      return RolAtspi::dialogo;
    case ATSPI_ROLE_PUSH_BUTTON:
      return RolAtspi::boton;
    case ATSPI_ROLE_MENU_BAR:
      return RolAtspi::barraMenus;
    case ATSPI_ROLE_MENU:
      return RolAtspi::menu;
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
      return RolAtspi::itemMenu;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
      return RolAtspi::texto;
    case ATSPI_ROLE_COMBO_BOX:
      return RolAtspi::combo;
    case ATSPI_ROLE_LABEL:
      return RolAtspi::etiqueta;
    default:
      return RolAtspi::otro;
  }
}

}  // namespace

// Each copy holds its own GObject reference, matched by the destructor. Both skip null, since an
// empty node is an ordinary result here.
NodoAtspi::NodoAtspi(const NodoAtspi& otro) : p_(otro.p_) {
  if (p_) g_object_ref(p_);
}

NodoAtspi::~NodoAtspi() {
  if (p_) g_object_unref(p_);
}

// Turns a key binding into a key and modifier bits: 1 shift, 2 alt, 4 super, and 8 for the absence
// of control. "<Control><Shift>s" gives "S" with 1, and "F5" gives "F5" with 8. An unknown
// modifier rejects the whole binding instead of returning a shortcut with a piece missing.
std::optional<AtajoMenu> atajoDeCombinacion(const std::string& combinacion) {
  std::string_view s = combinacion;
  // GTK gives "mnemonic;path;accelerator": the accelerator is the last part.
  if (auto p = s.rfind(';'); p != std::string_view::npos) s = s.substr(p + 1);
  // A binding like "n;<Alt>f;" ends in an empty part: the item has a mnemonic but no accelerator.
  if (s.empty()) return std::nullopt;
  bool control = false;
  std::int32_t mods = 0;
  auto modificador = [&](std::string_view m) {
    if (igualesSinMayusculas(m, "control") || igualesSinMayusculas(m, "ctrl") ||
        igualesSinMayusculas(m, "primary")) {
      control = true;
    } else if (igualesSinMayusculas(m, "shift")) {
      mods |= 1;
    } else if (igualesSinMayusculas(m, "alt") || igualesSinMayusculas(m, "mod1")) {
      mods |= 2;
    } else if (igualesSinMayusculas(m, "super") || igualesSinMayusculas(m, "meta") ||
               igualesSinMayusculas(m, "mod4")) {
      mods |= 4;
    } else {
      return false;
    }
    return true;
  };
  while (s.starts_with('<')) {
    auto fin = s.find('>');
    if (fin == std::string_view::npos || !modificador(s.substr(1, fin - 1))) return std::nullopt;
    s.remove_prefix(fin + 1);
  }
  // "Ctrl+Shift+R", as some toolkits write it; a lone "+" is the key itself.
  for (auto p = s.find('+'); p != std::string_view::npos && p + 1 < s.size(); p = s.find('+')) {
    if (!modificador(s.substr(0, p))) return std::nullopt;
    s.remove_prefix(p + 1);
  }
  if (s.empty()) return std::nullopt;
  std::string caracter(s);
  // Only single-byte keys are raised to upper case. Names like "F5" and multi-byte characters stay
  // as they came.
  if (caracter.size() == 1) {
    caracter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(caracter[0])));
  }
  // The bit is inverted with respect to the others, so a plain Control shortcut has 0 modifiers.
  // It can only be settled once all modifiers have been read.
  if (!control) mods |= 8;
  return AtajoMenu{caracter, mods};
}

bool ArbolAtspi::disponible() {
  // Either answer is kept for the life of the object, so the message below is written once and a
  // bus that appears later is not noticed.
  if (disponible_) return *disponible_;
  // Without a session bus libatspi would start one of its own through X: not Tramola's to do.
  const char* sesion = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string enRuntime = runtime ? std::string(runtime) + "/bus" : std::string();
  // Either sign is enough: a non-empty address in the environment, or a socket named bus in the
  // runtime directory.
  bool hayBus =
      (sesion && *sesion) || (!enRuntime.empty() && ::access(enRuntime.c_str(), F_OK) == 0);
  if (!hayBus) {
    registro_.escribir(
        "Tramola: sin bus de sesión no se puede leer la accesibilidad de las aplicaciones; "
        "Esc no va a cerrar carteles (iniciá la sesión con dbus, p. ej. dbus-run-session)");
    disponible_ = false;
    return false;
  }
  int r = atspi_init();
  disponible_ = r == 0 || r == 1;  // 1: already initialised by someone else in the process
  return *disponible_;
}

// Walks the desktop's children until one belongs to pid. An application that fails to answer is
// skipped, so one broken program does not hide the rest; an empty node means not found.
NodoAtspi ArbolAtspi::aplicacion(std::int32_t pid, float espera) {
  if (pid <= 0 || !disponible()) return {};
  fijarEspera(espera);
  NodoAtspi escritorio = NodoAtspi::adoptar(atspi_get_desktop(0));
  if (!escritorio) return {};
  GError* e = nullptr;
  gint n = atspi_accessible_get_child_count(escritorio.get(), &e);
  // This tests for an error, not for the number: a count of 0 is a valid optional and simply
  // leaves the loop with nothing to do.
  if (!sinError(n, e)) return {};
  for (gint i = 0; i < n; ++i) {
    // GLib expects a null error pointer at the start of each call, and the previous round may have
    // left a freed one.
    e = nullptr;
    NodoAtspi app =
        NodoAtspi::adoptar(atspi_accessible_get_child_at_index(escritorio.get(), i, &e));
    if (e) {
      g_error_free(e);
      continue;
    }
    if (!app) continue;
    // pidDe gives 0 on failure, which cannot match because pid was checked to be positive.
    if (pidDe(app, espera) == pid) return app;
  }
  return {};
}

std::int32_t ArbolAtspi::pidDe(const NodoAtspi& app, float espera) {
  // A connection's process never changes, and asking it is a message to the bus for each
  // application on the desktop: kept by the connection's unique name.
  const AtspiApplication* a = app.get()->parent.app;
  std::string bus = a && a->bus_name ? a->bus_name : "";
  if (!bus.empty()) {
    // A known name is answered without a message, which makes repeated walks of the desktop
    // cheaper.
    if (auto it = pidPorBus_.find(bus); it != pidPorBus_.end()) return it->second;
  }
  fijarEspera(espera);
  GError* e = nullptr;
  guint p = atspi_accessible_get_process_id(app.get(), &e);
  auto pid = sinError(p, e);
  // A failure is not stored, so the next walk asks this application again.
  if (!pid) return 0;
  if (!bus.empty()) {
    // Names of connections that closed are never used again; the map only has to stay small.
    if (pidPorBus_.size() >= kMaximoAplicaciones) pidPorBus_.clear();
    pidPorBus_.emplace(bus, static_cast<std::int32_t>(*pid));
  }
  return static_cast<std::int32_t>(*pid);
}

// nullopt means the list could not be read, an empty vector that there are no children. hijosDe in
// the accessibility class reports the first as a failure and the second as an empty list.
std::optional<std::vector<NodoAtspi>> ArbolAtspi::hijos(const NodoAtspi& n, float espera) {
  if (!n) return std::nullopt;
  fijarEspera(espera);
  GError* e = nullptr;
  gint cuantos = atspi_accessible_get_child_count(n.get(), &e);
  if (!sinError(cuantos, e)) return std::nullopt;
  std::vector<NodoAtspi> r;
  // A negative count cast to size_t would ask for a huge block. Clamped to 0, it gives an empty
  // list, as the loop does not run either.
  r.reserve(static_cast<std::size_t>(std::max(cuantos, 0)));
  for (gint i = 0; i < cuantos; ++i) {
    e = nullptr;
    NodoAtspi h = NodoAtspi::adoptar(atspi_accessible_get_child_at_index(n.get(), i, &e));
    // A child that vanished while the list was read is left out; an application gone is a
    // failure of the whole reading.
    if (e) {
      g_error_free(e);
      return std::nullopt;
    }
    if (h) r.push_back(std::move(h));
  }
  return r;
}

std::optional<RolAtspi> ArbolAtspi::rol(const NodoAtspi& n, float espera) {
  if (!n) return std::nullopt;
  fijarEspera(espera);
  GError* e = nullptr;
  AtspiRole r = atspi_accessible_get_role(n.get(), &e);
  if (!sinError(r, e)) return std::nullopt;
  return rolDe(r);
}

std::optional<std::string> ArbolAtspi::nombre(const NodoAtspi& n, float espera) {
  if (!n) return std::nullopt;
  fijarEspera(espera);
  GError* e = nullptr;
  gchar* s = atspi_accessible_get_name(n.get(), &e);
  return texto(s, e);
}

std::optional<std::string> ArbolAtspi::identificador(const NodoAtspi& n, float espera) {
  if (!n) return std::nullopt;
  fijarEspera(espera);
  GError* e = nullptr;
  auto id = texto(atspi_accessible_get_accessible_id(n.get(), &e), e);
  // An empty identifier counts as none, so callers cannot take it for a real one.
  if (!id || id->empty()) return std::nullopt;
  return id;
}

std::optional<EstadosAtspi> ArbolAtspi::estados(const NodoAtspi& n, float espera) {
  if (!n) return std::nullopt;
  fijarEspera(espera);
  AtspiStateSet* s = atspi_accessible_get_state_set(n.get());
  if (!s) return std::nullopt;
  std::optional<EstadosAtspi> r;
  // A failed reading comes back as an object that is no more.
  if (!atspi_state_set_contains(s, ATSPI_STATE_DEFUNCT)) {
    // Either enabled or sensitive is enough for habilitado, so a control that reports just one of
    // them is not taken for disabled.
    r = EstadosAtspi{
        .habilitado = atspi_state_set_contains(s, ATSPI_STATE_ENABLED) != 0 ||
                      atspi_state_set_contains(s, ATSPI_STATE_SENSITIVE) != 0,
        .enfocado = atspi_state_set_contains(s, ATSPI_STATE_FOCUSED) != 0,
        .activo = atspi_state_set_contains(s, ATSPI_STATE_ACTIVE) != 0,
        .modal = atspi_state_set_contains(s, ATSPI_STATE_MODAL) != 0,
        .multilinea = atspi_state_set_contains(s, ATSPI_STATE_MULTI_LINE) != 0,
    };
  }
  g_object_unref(s);
  return r;
}

std::optional<AtajoMenu> ArbolAtspi::atajo(const NodoAtspi& n, float espera) {
  if (!n) return std::nullopt;
  fijarEspera(espera);
  AtspiAction* accion = atspi_accessible_get_action_iface(n.get());
  if (!accion) return std::nullopt;
  GError* e = nullptr;
  // Only the binding of the first action is read; the node's other actions are not consulted.
  auto c = texto(atspi_action_get_key_binding(accion, 0, &e), e);
  g_object_unref(accion);
  if (!c) return std::nullopt;
  return atajoDeCombinacion(*c);
}

std::optional<Rect> ArbolAtspi::extension(const NodoAtspi& n, float espera) {
  if (!n) return std::nullopt;
  fijarEspera(espera);
  AtspiComponent* c = atspi_accessible_get_component_iface(n.get());
  if (!c) return std::nullopt;
  GError* e = nullptr;
  // Asked for in screen coordinates, the same origin as the X root window, which is what the
  // caller's conversion to accessibility coordinates starts from.
  AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_SCREEN, &e);
  g_object_unref(c);
  std::optional<Rect> marco;
  if (!e && r) {
    marco = Rect{static_cast<double>(r->x), static_cast<double>(r->y),
                 static_cast<double>(r->width), static_cast<double>(r->height)};
  }
  if (e) g_error_free(e);
  if (r) g_free(r);
  return marco;
}

// Lets the application search its own tree below n for a focused node, in one request instead of a
// walk with messages for every node. An application without the collection interface gives an
// empty node.
NodoAtspi ArbolAtspi::enfocado(const NodoAtspi& n, float espera) {
  if (!n) return {};
  fijarEspera(espera);
  AtspiCollection* c = atspi_accessible_get_collection_iface(n.get());
  if (!c) return {};
  GArray* lista = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
  AtspiStateType foco = ATSPI_STATE_FOCUSED;
  g_array_append_val(lista, foco);
  AtspiStateSet* estados = atspi_state_set_new(lista);
  g_array_free(lista, TRUE);
  // Only the state set restricts the search. The null attributes, roles and interfaces leave those
  // open, and the final FALSE means the rule is not inverted.
  AtspiMatchRule* regla = atspi_match_rule_new(
      estados, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
      ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
  GError* e = nullptr;
  // The 1 limits the answer to one match, and TRUE asks for the whole subtree rather than the
  // direct children.
  GArray* hallados =
      atspi_collection_get_matches(c, regla, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &e);
  NodoAtspi r;
  if (!e && hallados) {
    // Each entry comes with a reference of its own, and g_array_free releases just the array. The
    // first is adopted by the result and any other has to be released here.
    for (guint i = 0; i < hallados->len; ++i) {
      auto* a = g_array_index(hallados, AtspiAccessible*, i);
      if (!r && a) {
        r = NodoAtspi::adoptar(a);
      } else if (a) {
        g_object_unref(a);
      }
    }
  }
  if (hallados) g_array_free(hallados, TRUE);
  if (e) g_error_free(e);
  g_object_unref(regla);
  g_object_unref(estados);
  g_object_unref(c);
  return r;
}

// Runs the action named click, press or activate, or the first one when no name matches. With
// "focus" and "press" it runs number 1; with only "open" it runs number 0. A node without actions
// gives false.
bool ArbolAtspi::pulsar(const NodoAtspi& n, float espera) {
  if (!n) return false;
  fijarEspera(espera);
  AtspiAction* accion = atspi_accessible_get_action_iface(n.get());
  if (!accion) return false;
  GError* e = nullptr;
  gint cuantas = atspi_action_get_n_actions(accion, &e);
  bool hecho = false;
  if (sinError(cuantas, e) && cuantas > 0) {
    gint elegida = 0;
    for (gint i = 0; i < cuantas; ++i) {
      e = nullptr;
      auto nombre = texto(atspi_action_get_action_name(accion, i, &e), e);
      if (nombre &&
          (igualesSinMayusculas(*nombre, "click") || igualesSinMayusculas(*nombre, "press") ||
           igualesSinMayusculas(*nombre, "activate"))) {
        elegida = i;
        break;
      }
    }
    e = nullptr;
    gboolean ok = atspi_action_do_action(accion, elegida, &e);
    // Success needs both: no error from the call and TRUE from the application.
    hecho = sinError(ok, e).value_or(FALSE) != 0;
  }
  g_object_unref(accion);
  return hecho;
}

}  // namespace tramola::linux_
