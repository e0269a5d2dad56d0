#include "ui/qt/ventana_ajustes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <functional>

#include "platform/teclado.h"
#include "ui/qt/render_nodo.h"

namespace tramola::qt {
namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// A widget showing one description, rebuilt or updated on the next turn of the event loop after
// any change: the change may come from inside a control's own signal, which must not see its
// widget deleted.
class Lienzo : public QWidget {
 public:
  // The constructor already calls describir, so whatever that function uses must exist before the
  // Lienzo is made.
  Lienzo(std::function<vista::Nodo()> describir, QWidget* padre = nullptr)
      : QWidget(padre), describir_(std::move(describir)), render_(new RenderNodo(this)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    rehacer();
  }

  void pedirRefresco() {
    // Several changes in one turn share a single refresh.
    if (pendiente_) return;
    pendiente_ = true;
    // With this widget as context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] {
      // Cleared before refreshing, so that a change made during the refresh can ask for another.
      pendiente_ = false;
      refrescar();
    });
  }

  void refrescar() {
    auto d = describir_();
    if (render_->actualizar(d)) return;
    // Passes on the description just obtained, so that describir_ does not run twice for one
    // refresh.
    rehacer(&d);
  }

 private:
  void rehacer(const vista::Nodo* d = nullptr) {
    vista::Nodo nuevo = d ? *d : describir_();
    // A rebuild would send the user back to the first tab, scrolled to the top, so the current tab
    // and each tab's scroll position are saved and put back.
    int pestana = -1;
    std::vector<int> desplazamientos;
    if (contenido_) {
      if (auto* t = qobject_cast<QTabWidget*>(contenido_)) {
        pestana = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
          auto* area = qobject_cast<QAbstractScrollArea*>(t->widget(i));
          // A tab that does not scroll stores 0, which keeps the list's indexes in step with the
          // tabs.
          desplazamientos.push_back(area ? area->verticalScrollBar()->value() : 0);
        }
      }
      layout()->removeWidget(contenido_);
      contenido_->hide();
      // Deletion waits for the event loop, since one of the old controls may still be in the
      // middle of a signal; hiding it first keeps it from showing beside the new content.
      contenido_->deleteLater();
    }
    contenido_ = render_->construir(nuevo);
    layout()->addWidget(contenido_);
    if (auto* t = qobject_cast<QTabWidget*>(contenido_); t && pestana >= 0) {
      t->setCurrentIndex(pestana);
      // The number of tabs may have changed, so the loop stops at the shorter of the two lists.
      for (int i = 0; i < t->count() && i < static_cast<int>(desplazamientos.size()); ++i) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(t->widget(i))) {
          area->verticalScrollBar()->setValue(desplazamientos[static_cast<std::size_t>(i)]);
        }
      }
    }
  }

  std::function<vista::Nodo()> describir_;
  RenderNodo* render_;
  QPointer<QWidget> contenido_;
  bool pendiente_ = false;
};

// Closing hides: the window is kept for the next time.
class Ventana : public QWidget {
 public:
  Ventana(const QString& titulo, int ancho, int alto) {
    setWindowTitle(titulo);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(ancho, alto);
  }
};

// The shortcut editor's sheet: window-modal over the settings window; Esc and the close button
// cancel as the sheet's "Cancelar" does.
class Hoja : public QDialog {
 public:
  Hoja(EditorAtajo& editor, QWidget* padre) : QDialog(padre), editor_(&editor) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(editor.original() ? "Editar atajo" : "Nuevo atajo");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 20, 20, 20);
    // The sheet grows and shrinks with what it shows (a warning, the excepted apps).
    l->setSizeConstraint(QLayout::SetFixedSize);
    // A refresh already queued may run after the editor has been let go; it then gets an empty
    // node.
    lienzo_ = new Lienzo([this] { return editor_ ? editor_->describir() : vista::Nodo{}; });
    l->addWidget(lienzo_);
  }
  // Forgets the editor without cancelling it, for when the view has already closed it or moved on
  // to another.
  void soltar() { editor_ = nullptr; }
  EditorAtajo* editor() const { return editor_; }
  void refrescar() { lienzo_->pedirRefresco(); }
  void reject() override {
    if (editor_) {
      auto* e = editor_;
      // Cleared before cancelar, so that a reject arriving during the call finds null and does not
      // cancel twice. The null also tells seguirHoja that this sheet is finished.
      editor_ = nullptr;
      e->cancelar();
    }
    QDialog::reject();
  }

 private:
  EditorAtajo* editor_;
  Lienzo* lienzo_;
};

class VentanaAjustes : public Ventana {
 public:
  explicit VentanaAjustes(const FacilidadesVistas& f)
      : Ventana("Tramola", static_cast<int>(kAnchoVentanaAjustes),
                static_cast<int>(kAltoVentanaAjustes)),
        vista_(std::make_unique<VistaAjustes>(f)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 20, 20, 20);
    lienzo_ = new Lienzo([this] { return vista_->describir(); });
    l->addWidget(lienzo_);
    // observado_ is declared after vista_ and lienzo_, so it is destroyed before the view it
    // watches.
    observado_ = vista_->suscribir([this] {
      lienzo_->pedirRefresco();
      // Put off like the refresh, because the change may come from a control inside the sheet that
      // seguirHoja is about to remove.
      QTimer::singleShot(0, this, [this] { seguirHoja(); });
    });
  }

 private:
  void seguirHoja() {
    // Brings the sheet in line with the view: with no editor open the sheet goes, a different
    // editor gets a new sheet, and the same editor only has its sheet refreshed.
    EditorAtajo* abierto = vista_->hoja();
    // A sheet closed by Esc or its close button has already let its editor go.
    if (hoja_ && (!hoja_->editor() || hoja_->editor() != abierto)) {
      // The sheet lives on until deleteLater takes effect, and a refresh queued in it must not
      // describe an editor that the view has closed.
      hoja_->soltar();
      hoja_->hide();
      hoja_->deleteLater();
      // The QPointer would become null only on deletion; clearing it now lets the next step open a
      // new sheet in this same call.
      hoja_ = nullptr;
    }
    if (abierto && !hoja_) {
      hoja_ = new Hoja(*abierto, this);
      // show() returns at once, so the sheet is modal without a nested event loop.
      hoja_->show();
    } else if (hoja_) {
      hoja_->refrescar();
    }
  }

  std::unique_ptr<VistaAjustes> vista_;
  Lienzo* lienzo_;
  QPointer<Hoja> hoja_;
  Suscripcion observado_;
};

class VentanaPermiso : public Ventana {
 public:
  explicit VentanaPermiso(const FacilidadesVistas& f)
      : Ventana(q(f.textos.tituloPermiso), static_cast<int>(kAnchoVentanaPermiso),
                static_cast<int>(kAltoVentanaPermiso)),
        vista_(std::make_unique<VistaPermiso>(f.permiso, f.textos, f.copiarTexto)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(28, 28, 28, 28);
    lienzo_ = new Lienzo([this] {
      auto d = vista_->describir();
      // The window frame is this widget; the description's content fills it.
      auto contenido = std::move(d.hijos.front());
      // A width above zero would make RenderNodo fix the content's width; with 0 it takes the room
      // the window's margins leave.
      contenido.ancho = 0;
      return contenido;
    });
    l->addWidget(lienzo_);
    observado_ = vista_->suscribir([this] { lienzo_->pedirRefresco(); });
  }

 private:
  std::unique_ptr<VistaPermiso> vista_;
  Lienzo* lienzo_;
  Suscripcion observado_;
};

// Qt key → the kernel's key code. Qt names a key by what it types, as the X11 backend reads
// keys by their keysyms, so a combination recorded here is the one the grabs take.
struct Par {
  int qt;
  std::int32_t tecla;
};
constexpr Par kTeclas[] = {
    {Qt::Key_A, KEY_A},
    {Qt::Key_B, KEY_B},
    {Qt::Key_C, KEY_C},
    {Qt::Key_D, KEY_D},
    {Qt::Key_E, KEY_E},
    {Qt::Key_F, KEY_F},
    {Qt::Key_G, KEY_G},
    {Qt::Key_H, KEY_H},
    {Qt::Key_I, KEY_I},
    {Qt::Key_J, KEY_J},
    {Qt::Key_K, KEY_K},
    {Qt::Key_L, KEY_L},
    {Qt::Key_M, KEY_M},
    {Qt::Key_N, KEY_N},
    {Qt::Key_O, KEY_O},
    {Qt::Key_P, KEY_P},
    {Qt::Key_Q, KEY_Q},
    {Qt::Key_R, KEY_R},
    {Qt::Key_S, KEY_S},
    {Qt::Key_T, KEY_T},
    {Qt::Key_U, KEY_U},
    {Qt::Key_V, KEY_V},
    {Qt::Key_W, KEY_W},
    {Qt::Key_X, KEY_X},
    {Qt::Key_Y, KEY_Y},
    {Qt::Key_Z, KEY_Z},
    {Qt::Key_1, KEY_1},
    {Qt::Key_2, KEY_2},
    {Qt::Key_3, KEY_3},
    {Qt::Key_4, KEY_4},
    {Qt::Key_5, KEY_5},
    {Qt::Key_6, KEY_6},
    {Qt::Key_7, KEY_7},
    {Qt::Key_8, KEY_8},
    {Qt::Key_9, KEY_9},
    {Qt::Key_0, KEY_0},
    {Qt::Key_Equal, KEY_EQUAL},
    {Qt::Key_Minus, KEY_MINUS},
    {Qt::Key_BracketRight, KEY_RIGHTBRACE},
    {Qt::Key_BracketLeft, KEY_LEFTBRACE},
    {Qt::Key_Return, KEY_ENTER},
    {Qt::Key_Apostrophe, KEY_APOSTROPHE},
    {Qt::Key_Semicolon, KEY_SEMICOLON},
    {Qt::Key_Backslash, KEY_BACKSLASH},
    {Qt::Key_Comma, KEY_COMMA},
    {Qt::Key_Slash, KEY_SLASH},
    {Qt::Key_Period, KEY_DOT},
    {Qt::Key_Tab, KEY_TAB},
    {Qt::Key_Space, KEY_SPACE},
    {Qt::Key_QuoteLeft, KEY_GRAVE},
    {Qt::Key_Backspace, KEY_BACKSPACE},
    {Qt::Key_Escape, KEY_ESC},
    {Qt::Key_Enter, KEY_KPENTER},
    {Qt::Key_F1, KEY_F1},
    {Qt::Key_F2, KEY_F2},
    {Qt::Key_F3, KEY_F3},
    {Qt::Key_F4, KEY_F4},
    {Qt::Key_F5, KEY_F5},
    {Qt::Key_F6, KEY_F6},
    {Qt::Key_F7, KEY_F7},
    {Qt::Key_F8, KEY_F8},
    {Qt::Key_F9, KEY_F9},
    {Qt::Key_F10, KEY_F10},
    {Qt::Key_F11, KEY_F11},
    {Qt::Key_F12, KEY_F12},
    {Qt::Key_Home, KEY_HOME},
    {Qt::Key_End, KEY_END},
    {Qt::Key_PageUp, KEY_PAGEUP},
    {Qt::Key_PageDown, KEY_PAGEDOWN},
    {Qt::Key_Delete, KEY_DELETE},
    {Qt::Key_Left, KEY_LEFT},
    {Qt::Key_Right, KEY_RIGHT},
    {Qt::Key_Down, KEY_DOWN},
    {Qt::Key_Up, KEY_UP},
};

class FiltroTeclas : public QObject {
 public:
  explicit FiltroTeclas(std::function<void(const TeclaPulsada&)> h) : manejador_(std::move(h)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      e->accept();  // a shortcut would take the key before the key press arrives
      return false;
    }
    // Key releases and other events go on to their target untouched.
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (auto t = teclaDeQt(k->key(), k->modifiers(), k->text())) {
      auto h = manejador_;  // the handler may end this monitor
      h(*t);
    }
    // Key presses are consumed even when they yield no combination, so nothing typed reaches the
    // focused control while the monitor is installed.
    return true;
  }

 private:
  std::function<void(const TeclaPulsada&)> manejador_;
};

}  // namespace

std::optional<TeclaPulsada> teclaDeQt(int teclaQt, Qt::KeyboardModifiers mods,
                                      const QString& texto) {
  // A modifier pressed alone is not a key of a combination.
  if (teclaQt == Qt::Key_Shift || teclaQt == Qt::Key_Control || teclaQt == Qt::Key_Alt ||
      teclaQt == Qt::Key_Meta || teclaQt == Qt::Key_Super_L || teclaQt == Qt::Key_Super_R ||
      teclaQt == Qt::Key_AltGr) {
    return std::nullopt;
  }
  if (teclaQt == Qt::Key_Backtab) teclaQt = Qt::Key_Tab;
  const Par* par = nullptr;
  for (const auto& p : kTeclas) {
    if (p.qt == teclaQt) par = &p;
  }
  if (!par) return std::nullopt;
  TeclaPulsada t;
  t.tecla = par->tecla;
  if (mods & Qt::ShiftModifier) t.modificadores |= kMayus;
  if (mods & Qt::ControlModifier) t.modificadores |= kCtrl;
  if (mods & Qt::AltModifier) t.modificadores |= kAlt;
  if (mods & Qt::MetaModifier) t.modificadores |= kSuper;
  // The characters without modifiers: what the key prints alone.
  if (teclaQt >= Qt::Key_A && teclaQt <= Qt::Key_Z) {
    t.caracteres = std::string(1, static_cast<char>('a' + (teclaQt - Qt::Key_A)));
  } else if (teclaQt >= 0x20 && teclaQt < 0x7F) {
    t.caracteres = std::string(1, static_cast<char>(teclaQt));
  } else {
    t.caracteres = texto.toStdString();
  }
  return t;
}

std::optional<Suscripcion> MonitorTeclasQt::instalar(
    std::function<void(const TeclaPulsada&)> manejador) {
  // The filter is installed on the application object, so without one there is nothing to watch.
  if (!qApp) return std::nullopt;
  auto* filtro = new FiltroTeclas(std::move(manejador));
  qApp->installEventFilter(filtro);
  // The filter has no parent; the subscription's function is what deletes it, and the QPointer
  // makes that function do nothing if the filter is already gone.
  QPointer<FiltroTeclas> debil = filtro;
  return Suscripcion([debil] {
    if (!debil) return;
    qApp->removeEventFilter(debil);
    // Removal takes effect at once, but deletion is put off because this may run from the handler,
    // inside the filter's own eventFilter.
    debil->deleteLater();
  });
}

bool traducirQt(std::string& motivo) {
  // Kept for the life of the application, like the QApplication it serves.
  static QTranslator* traduccion = nullptr;
  // Once loaded, later calls return at once. After a failure the pointer is still null, so the
  // next call tries again.
  if (traduccion) return true;
  QLocale rioplatense(QLocale::Spanish, QLocale::Argentina);
  // The default locale changes even when the translation below cannot be loaded.
  QLocale::setDefault(rioplatense);
  auto carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto t = std::make_unique<QTranslator>();
  // es_AR falls back to es, which is what Qt ships.
  if (!t->load(rioplatense, "qtbase", "_", carpeta)) {
    motivo = "no están las traducciones de Qt en " + carpeta.toStdString() +
             " (sudo apt install qt6-translations-l10n)";
    return false;
  }
  QCoreApplication::installTranslator(t.get());
  // installTranslator does not take ownership; releasing the pointer keeps the translator alive
  // after this function returns.
  traduccion = t.release();
  return true;
}

// The caller owns the window, which has no parent. A type other than permiso gives the settings
// window.
QWidget* crearVentana(TipoVentana tipo, const FacilidadesVistas& f) {
  if (tipo == TipoVentana::permiso) return new VentanaPermiso(f);
  return new VentanaAjustes(f);
}

void PanelAbrirQt::activarAplicacion() {
  if (auto* w = QApplication::activeWindow()) w->activateWindow();
}

std::optional<std::string> PanelAbrirQt::elegirCarpeta(const PedidoCarpeta& pedido) {
  QFileDialog d(QApplication::activeWindow(), q(pedido.mensaje),
                q(pedido.carpetaInicial.value_or("")));
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly, true);
  d.setLabelText(QFileDialog::Accept, q(pedido.boton));
  // Cancelling and accepting with nothing selected both give nullopt.
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  return d.selectedFiles().front().toStdString();
}

namespace {

// Qt's chooser of one existing file or folder. Left alone, its button opens a selected folder
// (and says "Abrir") instead of choosing it; so it is put away, and a button of the dialog's own
// chooses what is selected or typed, a folder too, or the folder shown when nothing is. A double
// click still opens a folder.
class SelectorDestino : public QFileDialog {
 public:
  SelectorDestino(QWidget* padre, const QString& mensaje, const QString& carpeta,
                  const QString& boton)
      : QFileDialog(padre, mensaje, carpeta) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::AnyFile);
    if (auto* caja = findChild<QDialogButtonBox*>()) {
      auto* elegir = caja->addButton(boton, QDialogButtonBox::AcceptRole);
      elegir->setObjectName("elegir");
      elegir->setDefault(true);
    }
  }
  const QString& elegido() const { return elegido_; }

  void showEvent(QShowEvent* e) override {
    QFileDialog::showEvent(e);
    // The button box lays its buttons out again (showing them all) when the dialog is shown.
    if (auto* caja = findChild<QDialogButtonBox*>()) {
      if (auto* suyo = caja->button(QDialogButtonBox::Open)) suyo->hide();
    }
  }

  void accept() override {
    const QStringList nombres = selectedFiles();
    if (nombres.size() != 1) return;
    const QFileInfo info(nombres.front());
    // A name that is not there (typed wrong) chooses nothing: the dialog stays.
    if (!info.exists()) return;
    elegido_ = info.absoluteFilePath();
    // QFileDialog's own accept() would go into a folder named so instead of choosing it.
    QDialog::accept();  // NOLINT(bugprone-parent-virtual-call)
  }

 private:
  QString elegido_;
};

}  // namespace

std::optional<std::string> PanelAbrirQt::elegirDestino(const PedidoDestino& pedido) {
  SelectorDestino d(QApplication::activeWindow(), q(pedido.mensaje),
                    q(pedido.carpetaInicial.value_or("")),
                    q(pedido.boton.empty() ? "Elegir" : pedido.boton));
  if (d.exec() != QDialog::Accepted || d.elegido().isEmpty()) return std::nullopt;
  return d.elegido().toStdString();
}

QDialog* crearSelectorApps(const std::vector<AppInstalada>& apps, const PedidoApp& pedido,
                           QWidget* padre) {
  auto* d = new QDialog(padre);
  d->setWindowTitle(q(pedido.titulo.empty() ? "Elegí una app" : pedido.titulo));
  d->resize(420, 480);
  auto* l = new QVBoxLayout(d);
  auto* lista = new QListWidget;
  lista->setObjectName("apps");
  lista->setIconSize(QSize(24, 24));
  for (const auto& a : apps) {
    auto* item = new QListWidgetItem(a.icono ? iconoDe(*a.icono) : QIcon(), q(a.nombre));
    // The row shows the name, but elegirApp returns this path, so two apps with the same name stay
    // distinct.
    item->setData(Qt::UserRole, q(a.ruta));
    item->setToolTip(q(a.ruta));
    lista->addItem(item);
  }
  l->addWidget(lista);
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  botones->button(QDialogButtonBox::Ok)->setText(q(pedido.boton.empty() ? "Elegir" : pedido.boton));
  botones->button(QDialogButtonBox::Cancel)->setText("Cancelar");
  QObject::connect(botones, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(botones, &QDialogButtonBox::rejected, d, &QDialog::reject);
  // A double click on a row accepts the dialog as the Ok button does.
  QObject::connect(lista, &QListWidget::itemDoubleClicked, d, &QDialog::accept);
  l->addWidget(botones);
  return d;
}

std::optional<std::string> PanelAbrirQt::elegirApp(const PedidoApp& pedido) {
  // The dialog is deleted on return even when it has a parent; Qt then takes it off the parent's
  // list of children.
  std::unique_ptr<QDialog> d(
      crearSelectorApps(catalogo_.apps(), pedido, QApplication::activeWindow()));
  if (d->exec() != QDialog::Accepted) return std::nullopt;
  auto* lista = d->findChild<QListWidget*>("apps");
  auto* item = lista ? lista->currentItem() : nullptr;
  // Accepting without a current row counts as no choice.
  if (!item) return std::nullopt;
  return item->data(Qt::UserRole).toString().toStdString();
}

}  // namespace tramola::qt
