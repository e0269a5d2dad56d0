#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/geometria.h"

namespace tramola {

enum class PesoFuente { regular, seminegrita };

// The system font at a size and weight.
struct Fuente {
  double puntos = 13;
  PesoFuente peso = PesoFuente::regular;
  bool operator==(const Fuente&) const = default;
};

class MedidorTexto {
 public:
  virtual ~MedidorTexto() = default;
  // The width `texto` takes on one line in `fuente`, in screen points.
  virtual double anchoNatural(std::string_view texto, Fuente fuente) const = 0;
};

// The fonts of a notice: the measurement and the panel's labels agree on them.
inline constexpr Fuente kFuenteTituloAviso{13, PesoFuente::seminegrita};
inline constexpr Fuente kFuenteDetalleAviso{12, PesoFuente::regular};

// What a notice panel shows: a title and, when not empty, a detail under it, in a vertical stack
// centred horizontally, spacing 2, insets 10 top and bottom and 18 at the sides; the detail stays
// within the panel's width less 36 and is truncated in the middle.
struct ContenidoAviso {
  std::string titulo;
  std::string detalle;
};

// A small translucent dark panel over everything: it never takes the keyboard focus, lets the
// mouse through, and shows on every workspace and over full-screen windows. Dropping the handle
// releases it. Main thread only.
class PanelAviso {
 public:
  virtual ~PanelAviso() = default;
  virtual void fijarAlfa(double alfa) = 0;
  // Shows it without bringing the application forward.
  virtual void ordenarAlFrente() = 0;
  // Hides it at once; nothing happens when it is not shown.
  virtual void ordenarFuera() = 0;
  // Animates its alpha to `alfa` over `segundos`, then calls `alTerminar` on the main queue.
  virtual void animarAlfa(double alfa, double segundos, std::function<void()> alTerminar) = 0;
};

class PanelesAviso {
 public:
  virtual ~PanelesAviso() = default;
  // A hidden panel at `marco` (global coordinates, y down, as screens are) laid out with
  // `contenido`; none when the platform has no screen to show it on.
  virtual std::shared_ptr<PanelAviso> crearPanel(const ContenidoAviso& contenido, Rect marco) = 0;
};

}  // namespace tramola
