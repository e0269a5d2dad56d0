#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/linux/evdev/touchpads_udev.h"
#include "platform/permiso_accesibilidad.h"

namespace tramola::linux_ {

// What the permission looks at, read afresh at every check.
struct LecturaPermiso {
  int touchpads = 0;        // present
  int legibles = 0;         // of those, readable by this process
  bool grupoInput = false;  // the process holds the group "input" (or is root)
  bool pideUinput = false;  // the session's output goes through /dev/uinput
  bool uinputEscribible = false;
  // The package's udev rule gives touchpads to the active local session, and this process runs
  // in that session: a touchpad plugged in will be readable too.
  bool sesionConRegla = false;
};

// Whether Tramola may do its work: read the touchpads and, where the output goes through uinput,
// write /dev/uinput. With a touchpad, what counts is whether it can really be read (the "input"
// group, or the ACL logind gives the active session through the package's udev rule); with none,
// whether one would be once plugged, which the group promises, and so does the rule to the
// active local session.
bool permisoConcedido(const LecturaPermiso& l);

// The user's permission on Linux: there is no dialog of the system to ask it, only a group to
// join. pedir() does nothing; orden() is the command that adds the user to "input", which takes
// effect in the next session. Main thread only.
class PermisoLinux final : public PermisoAccesibilidad {
 public:
  struct Opciones {
    bool pideUinput = false;
    std::string rutaUinput = "/dev/uinput";
    // Where udev reads rules from, in its order; the package's touchpad rule is looked up there.
    std::vector<std::string> carpetasReglas = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                               "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
    // Whether this process belongs to the active local session (logind); by default asked to
    // logind.
    std::function<bool()> enSesionLocalActiva{};
  };
  // `fuente` finds the touchpads (started here; a source that cannot start reads as none).
  explicit PermisoLinux(std::unique_ptr<FuenteTouchpads> fuente, Opciones opciones);
  explicit PermisoLinux(std::unique_ptr<FuenteTouchpads> fuente)
      : PermisoLinux(std::move(fuente), Opciones{}) {}

  bool concedido() override { return permisoConcedido(leer()); }
  void pedir() override {}
  std::string orden() override;
  LecturaPermiso leer();

 private:
  std::unique_ptr<FuenteTouchpads> fuente_;
  Opciones opciones_;
  bool iniciada_ = false;
};

// The package's udev rule that gives touchpads to the active local session.
inline constexpr const char* kReglaTouchpads = "70-tramola-touchpads.rules";

// Whether logind counts this process, or else this user's graphical session, as the active
// session of a local seat: the one logind gives the seat's devices to.
bool enSesionLocalActiva();

// Whether the group database has a group `nombre`.
bool existeGrupo(const std::string& nombre);
// Whether this process holds group `nombre` (effective or supplementary): what it may open now,
// not what the group database says it will hold in the next session.
bool procesoEnGrupo(const std::string& nombre);
// Whether the group database lists the user as a member of `nombre` (primary group included).
bool usuarioEnGrupo(const std::string& usuario, const std::string& nombre);
// The name of the user running this process; "$USER" when the database does not know it.
std::string nombreUsuario();

}  // namespace tramola::linux_
