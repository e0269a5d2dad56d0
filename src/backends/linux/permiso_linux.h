#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/linux/touchpads_udev.h"
#include "platform/permiso_accesibilidad.h"

namespace tramola::linux_ {

// What the permission looks at, read afresh at every check.
struct LecturaPermiso {
  int touchpads = 0;        // present
  int legibles = 0;         // of those, readable by this process
  bool grupoInput = false;  // the process holds the group "input" (or is root)
  bool pideUinput = false;  // the session's output goes through /dev/uinput
  bool uinputEscribible = false;
};

// Whether Tramola may do its work: read the touchpads and, where the output goes through uinput,
// write /dev/uinput. With a touchpad, what counts is whether it can really be read (the "input"
// group, or the ACL logind gives the active seat); with none, whether one would be once plugged,
// which only the group promises.
bool permisoConcedido(const LecturaPermiso& l);

// The user's permission on Linux: there is no dialog of the system to ask it, only a group to
// join. pedir() does nothing; orden() is the command that adds the user to "input", which takes
// effect in the next session. Main thread only.
class PermisoLinux final : public PermisoAccesibilidad {
 public:
  struct Opciones {
    bool pideUinput = false;
    std::string rutaUinput = "/dev/uinput";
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
