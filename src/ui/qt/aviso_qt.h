#pragma once

#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/panel_aviso.h"
#include "platform/plataforma.h"
#include "platform/portapapeles.h"

namespace tramola::qt {

// The system font at a notice's size and weight. Sizes are in screen pixels, as the layout's
// points are.
QFont fuenteQt(Fuente fuente);

// Text widths measured with the font the labels are drawn with.
class MedidorTextoQt final : public MedidorTexto {
 public:
  double anchoNatural(std::string_view texto, Fuente fuente) const override;
};

// A notice as a frameless, translucent window of its own: above every other window, on every
// desktop, never focused and transparent to the mouse (an override-redirect window with an empty
// input region on X11), a dark rounded background under the title and the detail.
class PanelAvisoQt final : public PanelAviso {
 public:
  // `marco` in the toolkit's global coordinates.
  PanelAvisoQt(const ContenidoAviso& contenido, QRect marco);
  ~PanelAvisoQt() override;
  void fijarAlfa(double alfa) override;
  void ordenarAlFrente() override;
  void ordenarFuera() override;
  void animarAlfa(double alfa, double segundos, std::function<void()> alTerminar) override;

  QWidget& ventana() { return *ventana_; }

 private:
  std::unique_ptr<QWidget> ventana_;
};

// Makes the notice panels. The platform's global coordinates are the toolkit's on X11 (the root
// window's), so a frame is placed as it comes.
class PanelesAvisoQt final : public PanelesAviso {
 public:
  std::shared_ptr<PanelAviso> crearPanel(const ContenidoAviso& contenido, Rect marco) override;
};

// The general pasteboard as the desktop's clipboard selection, through Qt's clipboard: each file
// is offered as text/uri-list, as x-special/gnome-copied-files (what file managers paste) and as
// plain text (UTF8_STRING: the paths as shell words on one line; none for a name that is not
// UTF-8), for as long as the application owns the selection.
class PortapapelesQt final : public Portapapeles {
 public:
  void escribirUrls(const std::vector<UrlArchivo>& urls) override;
};

// The facilities above, made once the QApplication exists.
class AvisosQt {
 public:
  Reemplazos reemplazos() {
    return {.portapapeles = &portapapeles, .panelesAviso = &paneles, .medidorTexto = &medidor};
  }
  PanelesAvisoQt paneles;
  MedidorTextoQt medidor;
  PortapapelesQt portapapeles;
};

}  // namespace tramola::qt
