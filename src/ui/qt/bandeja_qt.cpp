#include "ui/qt/bandeja_qt.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace tramola::qt {
namespace {

// The menu's shortcuts are written as on the Mac; here Control stands in for Command.
QKeySequence atajoDe(const std::string& atajo) {
  if (atajo == "⌘,") return QKeySequence(Qt::CTRL | Qt::Key_Comma);
  if (atajo == "⌘Q") return QKeySequence(Qt::CTRL | Qt::Key_Q);
  // Other shortcut texts give an empty sequence, so the row simply shows none; a new shortcut
  // needs its own line above.
  return {};
}

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

QIcon iconoBarraDe(const std::string& simbolo) {
  QString ruta = ":/iconos/" + q(simbolo) + ".svg";
  // QIcon accepts a path without checking it and would not count as null, so the file is tested
  // first.
  if (!QFile::exists(ruta)) return {};
  return QIcon(ruta);
}

InterfazQt::InterfazQt(FabricaVentanas fabrica, std::ostream& errores)
    : fabrica_(std::move(fabrica)),
      menu_(std::make_unique<QMenu>()),
      bandeja_(std::make_unique<QSystemTrayIcon>()),
      hayBandeja_(QSystemTrayIcon::isSystemTrayAvailable()) {
  bandeja_->setContextMenu(menu_.get());
  bandeja_->setToolTip("Tramola");
  QObject::connect(bandeja_.get(), &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason r) { alActivar(r); });
  if (!hayBandeja_) {
    errores << "Tramola: el escritorio no tiene bandeja del sistema, así que no hay ícono; "
               "Tramola sigue corriendo y \"tramola ajustes\" abre sus ajustes\n";
  }
}

void InterfazQt::alActivar(QSystemTrayIcon::ActivationReason r) {
  if (QGuiApplication::platformName().startsWith("wayland")) {
    // A Wayland client places a menu only beside a window of its own, never at the pointer over
    // a panel of another program: Qt shows it as a window by itself, which a tiling compositor
    // (sway) puts in the middle of the screen. There a click, left or right, opens the settings
    // window, which offers what the menu does; panels that draw the menu themselves (KDE Plasma,
    // GNOME's extension) still show it on the right button, without asking the application.
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::Context) {
      if (alElegir_) alElegir_(AccionMenu::mostrarVentanaAjustes);
    }
    return;
  }
  // A left click opens the menu too, as the menu-bar item does.
  if (r == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
}

InterfazQt::~InterfazQt() {
  bandeja_->hide();
}

void InterfazQt::mostrarBarra(const Barra& barra) {
  simbolo_ = barra.icono;
  bandeja_->setIcon(iconoBarraDe(barra.icono));
  bandeja_->setToolTip(barra.ayuda.empty() ? QString("Tramola") : q(barra.ayuda));
  menu_->clear();
  for (const auto& f : barra.menu) {
    switch (f.tipo) {
      case TipoFilaMenu::separador:
        menu_->addSeparator();
        break;
      case TipoFilaMenu::etiqueta:
        menu_->addAction(q(f.texto))->setEnabled(false);
        break;
      case TipoFilaMenu::boton: {
        // Qt writes a shortcut as its translation says ("Control+Q" in Spanish); Tramola writes
        // Ctrl as Linux desktops do. Put after a tab, the text is what the menu shows in the
        // shortcuts' column in place of Qt's, here and in a desktop's menu read over D-Bus.
        const QKeySequence atajo = atajoDe(f.atajo);
        QString texto = q(f.texto);
        if (!atajo.isEmpty()) texto += '\t' + atajo.toString(QKeySequence::PortableText);
        QAction* a = menu_->addAction(texto);
        a->setEnabled(f.habilitada);
        a->setShortcut(atajo);
        a->setShortcutVisibleInContextMenu(true);
        QObject::connect(a, &QAction::triggered, [this, accion = f.accion] {
          if (alElegir_) alElegir_(accion);
        });
        break;
      }
    }
  }
  pedirBandeja();
}

// The icon appears once the application runs its loop: not while the start-up's alert about
// another copy is up, and never for a copy that ended there.
void InterfazQt::pedirBandeja() {
  if (!hayBandeja_ || bandejaPedida_ || bandeja_->isVisible()) return;
  bandejaPedida_ = true;
  QTimer::singleShot(0, bandeja_.get(), [this] {
    bandejaPedida_ = false;
    if (!alertaArriba_ && !terminada_) bandeja_->show();
  });
}

void InterfazQt::crearVentana(TipoVentana tipo, const std::string& titulo, Tamano contenido) {
  // A missing factory or a null result gives an empty widget, so the type still gets a window.
  QWidget* w = fabrica_ ? fabrica_(tipo) : nullptr;
  if (!w) w = new QWidget;
  w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                    Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  // Closing hides the window; it is made once and kept.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->setWindowTitle(q(titulo));
  w->setFixedSize(static_cast<int>(contenido.ancho), static_cast<int>(contenido.alto));
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect r = w->geometry();
    // The available area leaves out the desktop's panels, so the window is centred in the space
    // that is really free.
    r.moveCenter(s->availableGeometry().center());
    w->move(r.topLeft());
  }
  // The map takes ownership; creating the same type again deletes the earlier window.
  ventanas_[tipo].reset(w);
}

EstadoVentana InterfazQt::mostrarVentana(TipoVentana tipo) {
  QWidget* w = ventana(tipo);
  if (!w) return {};
  // showNormal also brings back a minimized window.
  w->showNormal();
  w->raise();
  w->activateWindow();
  QRect m = w->frameGeometry();
  return {Rect{double(m.x()), double(m.y()), double(m.width()), double(m.height())},
          w->isVisible()};
}

void InterfazQt::cerrarVentana(TipoVentana tipo) {
  if (QWidget* w = ventana(tipo)) w->hide();
}

void InterfazQt::mostrarAlerta(const std::string& mensaje, const std::string& informativo) {
  QMessageBox caja(QMessageBox::Warning, "Tramola", q(mensaje), QMessageBox::Ok);
  caja.setInformativeText(q(informativo));
  caja.setDefaultButton(QMessageBox::Ok);
  alertaArriba_ = true;
  caja.exec();
  alertaArriba_ = false;
  if (!terminada_) pedirBandeja();
}

void InterfazQt::terminar() {
  // Set before the callback, so that code running inside it already sees terminada() as true.
  terminada_ = true;
  if (alTerminar_) alTerminar_();
}

QWidget* InterfazQt::ventana(TipoVentana tipo) const {
  auto it = ventanas_.find(tipo);
  return it == ventanas_.end() ? nullptr : it->second.get();
}

}  // namespace tramola::qt
