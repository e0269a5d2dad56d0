#pragma once

// The settings window and the permission window, as descriptions a renderer walks.
//
// Both are observable: a renderer subscribes, and on every notification asks for a fresh
// description and brings its controls up to date. Every control of a description writes its
// setting through `Ajustes` the moment it changes.

#include <cstdint>
#include <vector>

#include "app/vistas/descripcion.h"
#include "app/vistas/facilidades_vistas.h"
#include "app/vistas/seccion_atajos.h"
#include "platform/observable.h"

namespace tramola {

inline constexpr double kAnchoVentanaAjustes = 520;
inline constexpr double kAltoVentanaAjustes = 560;
inline constexpr double kAnchoVentanaPermiso = 460;
inline constexpr double kAltoVentanaPermiso = 360;

// One row of the F-key list.
struct FilaTeclaF {
  std::int64_t numero = 1;
  Ajustes& ajustes;
};

// The lid-closed section, below the header "Tapa cerrada".
std::vector<vista::Nodo> filasTapaCerrada(FacilidadesVistas& f);

// A command to type, in the monospaced font, and the button that copies it; `id` names both.
vista::Nodo filaOrden(const std::string& id, const std::string& orden, const std::string& boton,
                      const std::function<void(const std::string&)>& copiar);

class VistaAjustes : public Observable {
 public:
  explicit VistaAjustes(FacilidadesVistas f);
  VistaAjustes(const VistaAjustes&) = delete;
  VistaAjustes& operator=(const VistaAjustes&) = delete;

  // The whole window: three tabs, "Trackpad", "Teclado" and "General".
  vista::Nodo describir();
  vista::Nodo pestanaTrackpad();
  vista::Nodo pestanaTeclado();
  vista::Nodo pestanaGeneral();
  vista::Nodo describir(const FilaTeclaF& fila);

  // The application chooser of an F key; a chosen application without identifier changes
  // nothing.
  void elegirAppTeclaF(std::int64_t numero);

  SeccionAtajosArchivos& seccionAtajos() { return atajos_; }
  // The shortcut editor sheet while it is open; nullptr otherwise.
  EditorAtajo* hoja() { return atajos_.editor(); }

 private:
  void cambio() { notificarCambio(); }

  FacilidadesVistas f_;
  SeccionAtajosArchivos atajos_;
  std::vector<Suscripcion> observados_;
};

// The permission window: what is missing and how to grant it, or that all is set.
class VistaPermiso : public Observable {
 public:
  explicit VistaPermiso(EntradaPermiso permiso, Textos textos = {},
                        std::function<void(const std::string&)> copiar = {});
  VistaPermiso(const VistaPermiso&) = delete;
  VistaPermiso& operator=(const VistaPermiso&) = delete;

  vista::Nodo describir() const;

 private:
  EntradaPermiso permiso_;
  Textos textos_;
  std::function<void(const std::string&)> copiar_;
  Suscripcion observado_;
};

}  // namespace tramola
