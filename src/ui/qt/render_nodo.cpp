/*
 * Turns a description, a tree of nodes, into Qt widgets and keeps them current. construir records
 * the tree's shape and builds recursively: widget creates each control and poblar fills in its
 * changeable content. actualizar compares shapes and, if they match, has refrescar run poblar
 * again on the widgets kept by id. Signal handlers hold only an id and look the node up in nodos_
 * when they fire, which is how they reach the latest callbacks. A control without an id is
 * therefore neither refreshed nor answered.
 */
#include "ui/qt/render_nodo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tramola::qt {

using namespace vista;

namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// Slider positions are whole steps, so that a stored value is an exact multiple of the step as a
// decimal (0.35, not 0.35000000000000003).
struct Escala {
  // Steps per unit, and the minimum counted in steps. With paso 0.05 and minimo 0.2 they are 20
  // and 4: the value 0.35 is step 7, position 7 - 4 = 3, and back again (4 + 3) / 20 = 0.35.
  double porUnidad;
  int inicio;
  // inicio is computed from porUnidad, so porUnidad must stay declared first. A step of zero or
  // less falls back to 100 steps per unit.
  explicit Escala(const Nodo& n)
      : porUnidad(n.paso > 0 ? std::round(1 / n.paso) : 100),
        inicio(static_cast<int>(std::round(n.minimo * porUnidad))) {}
  int posicion(double v) const { return static_cast<int>(std::round(v * porUnidad)) - inicio; }
  double valor(int pos) const { return (inicio + pos) / porUnidad; }
};

// Called once for each label, when it is built. The sizes are factors of the current font, so a
// second call would shrink a 10-point caption from 8.5 to about 7.2. The color is applied after
// the style, so an explicit one replaces the gray of a caption.
void aplicarEstilo(QLabel* l, const Nodo& n) {
  QFont f = l->font();
  QPalette p = l->palette();
  switch (n.estilo) {
    case Estilo::leyenda:
      f.setPointSizeF(f.pointSizeF() * 0.85);
      p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
      break;
    case Estilo::secundario:
      p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
      break;
    case Estilo::monoespaciado:
      f.setFamily("monospace");
      f.setStyleHint(QFont::Monospace);
      break;
    case Estilo::titular:
      f.setBold(true);
      f.setPointSizeF(f.pointSizeF() * 1.15);
      break;
    case Estilo::titulo:
      f.setBold(true);
      f.setPointSizeF(f.pointSizeF() * 1.5);
      break;
    case Estilo::cuerpo:
      break;
  }
  switch (n.color) {
    case Color::naranja:
      p.setColor(QPalette::WindowText, QColor(0xE6, 0x7E, 0x00));
      break;
    case Color::rojo:
      p.setColor(QPalette::WindowText, QColor(0xD0, 0x20, 0x20));
      break;
    case Color::verde:
      p.setColor(QPalette::WindowText, QColor(0x1E, 0x9E, 0x3E));
      break;
    case Color::acento:
      p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
      break;
    case Color::normal:
      break;
  }
  l->setFont(f);
  l->setPalette(p);
}

}  // namespace

QString textoConNegritas(const std::string& t) {
  // Escaped before any tag is added, so that signs in the text show as they are and the tags
  // inserted below survive.
  QString s = q(t).toHtmlEscaped();
  bool abierta = false;
  // Marks alternate between opening and closing: in "a **b** c" the first opens bold before b and
  // the second closes it. An odd mark leaves bold on to the end of the text.
  for (qsizetype i = s.indexOf("**"); i >= 0; i = s.indexOf("**", i)) {
    s.replace(i, 2, abierta ? "</b>" : "<b>");
    abierta = !abierta;
  }
  // Rich text treats a newline as a plain space, so it has to become a break tag.
  s.replace("\n", "<br>");
  return s;
}

QIcon iconoSimbolo(const std::string& simbolo) {
  // Each symbol has an icon-theme name and the style's standard icon to use when the theme lacks
  // it. A symbol not listed gives a null icon.
  static const std::map<std::string, std::pair<const char*, QStyle::StandardPixmap>> kTabla{
      {"checkmark.circle.fill", {"emblem-ok", QStyle::SP_DialogApplyButton}},
      {"hand.raised.fill", {"dialog-warning", QStyle::SP_MessageBoxWarning}},
      {"xmark.circle", {"edit-clear", QStyle::SP_DialogCloseButton}},
      {"minus.circle", {"list-remove", QStyle::SP_DialogDiscardButton}},
      {"trash", {"user-trash", QStyle::SP_TrashIcon}},
      {"hand.draw", {"input-touchpad", QStyle::SP_DesktopIcon}},
      {"keyboard", {"input-keyboard", QStyle::SP_FileDialogDetailedView}},
      {"gearshape", {"preferences-system", QStyle::SP_FileDialogInfoView}},
  };
  auto it = kTabla.find(simbolo);
  if (it == kTabla.end()) return {};
  return QIcon::fromTheme(it->second.first, qApp->style()->standardIcon(it->second.second));
}

QIcon iconoDe(const std::string& rutaONombre) {
  if (!rutaONombre.empty() && rutaONombre[0] == '/') {
    // A path that no longer exists still gets a generic file icon, whereas an unknown theme name
    // gives a null one.
    if (QFile::exists(q(rutaONombre))) return QIcon(q(rutaONombre));
    return qApp->style()->standardIcon(QStyle::SP_FileIcon);
  }
  return QIcon::fromTheme(q(rutaONombre));
}

// A node of kind 3 with id "modo", options "A" and "B" and no children gives "3:modo|A|B()".
// Fields left out of this string, such as values and tooltips, can change without a rebuild. A
// field that only widget applies keeps its first value until the next rebuild.
std::string formaDe(const Nodo& n) {
  std::string s = std::to_string(static_cast<int>(n.tipo)) + ":" + n.id;
  for (const auto& o : n.opciones) s += "|" + o.etiqueta;
  s += "(";
  for (const auto& h : n.hijos) s += formaDe(h);
  s += ")";
  return s;
}

void RenderNodo::elegirOpcion(const std::string& id, int i) const {
  const auto* a = actual(id);
  // The position comes from the widget and is checked against the latest options; the callback
  // receives the option's valor, not its position.
  if (a && a->alCambiarEntero && i >= 0 && static_cast<std::size_t>(i) < a->opciones.size()) {
    a->alCambiarEntero(a->opciones[static_cast<std::size_t>(i)].valor);
  }
}

// Null for an id with no node. The pointer leads into nodos_, so it must not be kept past the next
// construir, which clears the map.
const Nodo* RenderNodo::actual(const std::string& id) const {
  auto it = nodos_.find(id);
  return it == nodos_.end() ? nullptr : &it->second;
}

QWidget* RenderNodo::construir(const Nodo& raiz) {
  // Only the records are dropped here. The old widgets belong to the caller, who has to remove
  // them.
  widgets_.clear();
  nodos_.clear();
  forma_ = formaDe(raiz);
  return widget(raiz);
}

bool RenderNodo::actualizar(const Nodo& raiz) {
  // Compared before anything is touched, so after false the old widgets are as they were. Before
  // the first construir forma_ is empty and matches no shape.
  if (formaDe(raiz) != forma_) return false;
  refrescar(raiz);
  return true;
}

void RenderNodo::llenarCaja(QWidget* caja, const std::vector<Nodo>& hijos, bool horizontal) {
  QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(caja))
                             : static_cast<QBoxLayout*>(new QVBoxLayout(caja));
  // Boxes nest, and each level would otherwise add its default margins to those of the levels
  // around it.
  l->setContentsMargins(0, 0, 0, 0);
  for (const auto& h : hijos) {
    if (h.tipo == Tipo::espacio) {
      // A space becomes stretch in the layout and gets no widget, so refrescar finds nothing to
      // update for it.
      l->addStretch(1);
      continue;
    }
    // In a column a button keeps its own width, leading-aligned.
    Qt::Alignment a = horizontal                               ? Qt::AlignVCenter
                      : h.tipo == Tipo::boton && !h.prominente ? Qt::AlignLeft
                                                               : Qt::Alignment();
    // An empty alignment, as a prominent button in a column has, lets the widget fill the width.
    l->addWidget(widget(h), 0, a);
  }
}

QWidget* RenderNodo::widget(const Nodo& n) {
  QWidget* w = nullptr;
  const std::string id = n.id;
  switch (n.tipo) {
    case Tipo::ventana:
      // The first child decides: if it is a tab, every child is added as a tab.
      if (!n.hijos.empty() && n.hijos.front().tipo == Tipo::pestana) {
        auto* t = new QTabWidget;
        for (const auto& p : n.hijos) {
          t->addTab(widget(p), iconoSimbolo(p.simbolo), q(p.etiqueta));
        }
        w = t;
      } else {
        w = new QWidget;
        llenarCaja(w, n.hijos, false);
      }
      break;
    case Tipo::pila: {
      w = new QWidget;
      llenarCaja(w, n.hijos, false);
      if (n.ancho > 0) w->setFixedWidth(static_cast<int>(n.ancho));
      break;
    }
    case Tipo::hilera: {
      w = new QWidget;
      llenarCaja(w, n.hijos, true);
      // The cast holds because llenarCaja gives the widget a box layout in either direction.
      static_cast<QBoxLayout*>(w->layout())->setSpacing(10);
      break;
    }
    case Tipo::pestana: {
      auto* area = new QScrollArea;
      area->setWidgetResizable(true);
      area->setFrameShape(QFrame::NoFrame);
      auto* dentro = new QWidget;
      llenarCaja(dentro, n.hijos, false);
      // Takes up the spare height, so that short content stays at the top of the scroll area.
      static_cast<QBoxLayout*>(dentro->layout())->addStretch(1);
      area->setWidget(dentro);
      w = area;
      break;
    }
    case Tipo::seccion: {
      auto* g = new QGroupBox(q(n.etiqueta));
      llenarCaja(g, n.hijos, false);
      // Has to follow llenarCaja, which sets the margins to zero.
      g->layout()->setContentsMargins(10, 8, 10, 8);
      w = g;
      break;
    }
    case Tipo::fila: {
      w = new QWidget;
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(new QLabel(q(n.etiqueta)));
      l->addStretch(1);
      for (const auto& h : n.hijos) {
        if (h.tipo == Tipo::espacio) {
          l->addStretch(1);
        } else {
          l->addWidget(widget(h));
        }
      }
      break;
    }
    case Tipo::texto: {
      auto* l = new QLabel;
      l->setTextFormat(Qt::RichText);
      // size() counts UTF-8 bytes, so an accented letter counts as two toward the 60. The text
      // itself is set in poblar.
      l->setWordWrap(n.estilo == Estilo::leyenda || n.etiqueta.size() > 60);
      if (n.centrado) l->setAlignment(Qt::AlignHCenter);
      if (n.ancho > 0) l->setMinimumWidth(static_cast<int>(n.ancho));
      aplicarEstilo(l, n);
      w = l;
      break;
    }
    case Tipo::simbolo:
    case Tipo::icono: {
      auto* l = new QLabel;
      l->setAlignment(Qt::AlignCenter);
      w = l;
      break;
    }
    case Tipo::espacio:
      w = new QWidget;
      break;
    case Tipo::interruptor: {
      auto* c = new QCheckBox(q(n.etiqueta));
      // toggled also fires when code changes the state, which is why poblar blocks signals around
      // setChecked.
      connect(c, &QCheckBox::toggled, this, [this, id](bool v) {
        if (const auto* a = actual(id); a && a->alCambiarBool) a->alCambiarBool(v);
      });
      w = c;
      break;
    }
    case Tipo::deslizador: {
      w = new QWidget;
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      auto* s = new QSlider(Qt::Horizontal);
      Escala e(n);
      // Positions start at 0: with paso 0.05, minimo 0.2 and maximo 1, the last one is 20 - 4 =
      // 16.
      s->setRange(0, e.posicion(n.maximo));
      s->setSingleStep(1);
      s->setPageStep(1);
      if (n.ancho > 0) s->setFixedWidth(static_cast<int>(n.ancho));
      // poblar gets the surrounding widget and finds the slider in it by this name.
      s->setObjectName("deslizador");
      connect(s, &QSlider::valueChanged, this, [this, id](int pos) {
        const auto* a = actual(id);
        if (a && a->alCambiarReal) a->alCambiarReal(Escala(*a).valor(pos));
      });
      l->addWidget(new QLabel(q(n.etiquetaMinimo)));
      l->addWidget(s);
      l->addWidget(new QLabel(q(n.etiquetaMaximo)));
      break;
    }
    case Tipo::selector: {
      w = new QWidget;
      if (n.radio) {
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(q(n.etiqueta)));
        auto* grupo = new QButtonGroup(w);
        for (std::size_t i = 0; i < n.opciones.size(); ++i) {
          auto* r = new QRadioButton(q(n.opciones[i].etiqueta));
          // The button's id is its option's index, which idClicked passes on and poblar uses to
          // find the button to check.
          grupo->addButton(r, static_cast<int>(i));
          l->addWidget(r);
        }
        connect(grupo, &QButtonGroup::idClicked, this, [this, id](int i) { elegirOpcion(id, i); });
      } else {
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(q(n.etiqueta)));
        l->addStretch(1);
        auto* c = new QComboBox;
        for (const auto& o : n.opciones) c->addItem(q(o.etiqueta));
        // activated fires only for a choice made by the user, not for setCurrentIndex.
        connect(c, &QComboBox::activated, this, [this, id](int i) { elegirOpcion(id, i); });
        l->addWidget(c);
      }
      break;
    }
    case Tipo::boton: {
      QAbstractButton* b;
      if (n.sinBorde) {
        auto* t = new QToolButton;
        t->setAutoRaise(true);
        b = t;
      } else {
        auto* p = new QPushButton;
        // In a dialog, push buttons are auto-default and could take Enter; with this off, only a
        // button whose tecla is retorno is the default.
        p->setAutoDefault(false);
        p->setDefault(n.tecla == TeclaBoton::retorno);
        if (n.prominente) {
          QFont f = p->font();
          f.setBold(true);
          f.setPointSizeF(f.pointSizeF() * 1.1);
          p->setFont(f);
          p->setMinimumHeight(34);
        }
        b = p;
      }
      connect(b, &QAbstractButton::clicked, this, [this, id] {
        if (const auto* a = actual(id); a && a->alPulsar) a->alPulsar();
      });
      w = b;
      break;
    }
  }
  w->setObjectName(q(id));
  if (!n.id.empty()) widgets_[n.id] = w;
  // First content and later updates go through the same function, so a new widget and a refreshed
  // one are filled alike.
  poblar(w, n);
  return w;
}

void RenderNodo::poblar(QWidget* w, const Nodo& n) {
  if (!n.id.empty()) {
    Nodo solo = n;
    // Children register under their own ids; keeping them here would store the subtree again at
    // every level.
    solo.hijos.clear();
    nodos_[n.id] = std::move(solo);
  }
  w->setEnabled(n.habilitado);
  w->setToolTip(q(n.ayuda));
  switch (n.tipo) {
    case Tipo::texto:
      static_cast<QLabel*>(w)->setText(textoConNegritas(n.etiqueta));
      break;
    case Tipo::simbolo: {
      int lado = n.ancho > 0 ? static_cast<int>(n.ancho) : 16;
      static_cast<QLabel*>(w)->setPixmap(iconoSimbolo(n.simbolo).pixmap(lado, lado));
      break;
    }
    case Tipo::icono: {
      int lado = static_cast<int>(n.ancho);
      auto* l = static_cast<QLabel*>(w);
      l->setFixedSize(lado, lado);
      // Without a path an empty pixmap is set, which clears the icon shown before.
      l->setPixmap(n.ruta ? iconoDe(*n.ruta).pixmap(lado, lado) : QPixmap());
      break;
    }
    case Tipo::interruptor: {
      auto* c = static_cast<QCheckBox*>(w);
      // Without the blocker, setChecked would emit toggled and call alCambiarBool as if the user
      // had clicked.
      QSignalBlocker b(c);
      c->setText(q(n.etiqueta));
      c->setChecked(n.activo);
      break;
    }
    case Tipo::deslizador: {
      auto* s = w->findChild<QSlider*>("deslizador");
      QSignalBlocker b(s);
      s->setValue(Escala(n).posicion(n.real));
      break;
    }
    case Tipo::selector: {
      // Stays -1 when no option has the current value; if several have it, the last one wins.
      int elegido = -1;
      for (std::size_t i = 0; i < n.opciones.size(); ++i) {
        if (n.opciones[i].valor == n.entero) elegido = static_cast<int>(i);
      }
      if (n.radio) {
        auto* g = w->findChild<QButtonGroup*>();
        QSignalBlocker b(g);
        if (auto* r = g->button(elegido)) {
          r->setChecked(true);
        } else if (auto* marcado = g->checkedButton()) {
          // An exclusive group does not let its checked button be unchecked, so exclusivity is
          // lifted for a moment to leave none marked.
          g->setExclusive(false);
          marcado->setChecked(false);
          g->setExclusive(true);
        }
      } else {
        auto* c = w->findChild<QComboBox*>();
        QSignalBlocker b(c);
        // An index of -1 leaves the box with nothing selected.
        c->setCurrentIndex(elegido);
      }
      break;
    }
    case Tipo::boton: {
      auto* b = static_cast<QAbstractButton*>(w);
      b->setText(q(n.etiqueta));
      if (!n.simbolo.empty()) b->setIcon(iconoSimbolo(n.simbolo));
      break;
    }
    default:
      break;
  }
}

void RenderNodo::refrescar(const Nodo& n) {
  if (!n.id.empty()) {
    auto it = widgets_.find(n.id);
    // The QPointer is null if the widget has been deleted in the meantime.
    if (it != widgets_.end() && it->second) poblar(it->second, n);
  }
  for (const auto& h : n.hijos) refrescar(h);
}

}  // namespace tramola::qt
