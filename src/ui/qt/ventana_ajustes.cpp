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
  Lienzo(std::function<vista::Nodo()> describir, QWidget* padre = nullptr)
      : QWidget(padre), describir_(std::move(describir)), render_(new RenderNodo(this)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    rehacer();
  }

  void pedirRefresco() {
    if (pendiente_) return;
    pendiente_ = true;
    QTimer::singleShot(0, this, [this] {
      pendiente_ = false;
      refrescar();
    });
  }

  void refrescar() {
    auto d = describir_();
    if (render_->actualizar(d)) return;
    rehacer(&d);
  }

 private:
  void rehacer(const vista::Nodo* d = nullptr) {
    vista::Nodo nuevo = d ? *d : describir_();
    int pestana = -1;
    std::vector<int> desplazamientos;
    if (contenido_) {
      if (auto* t = qobject_cast<QTabWidget*>(contenido_)) {
        pestana = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
          auto* area = qobject_cast<QAbstractScrollArea*>(t->widget(i));
          desplazamientos.push_back(area ? area->verticalScrollBar()->value() : 0);
        }
      }
      layout()->removeWidget(contenido_);
      contenido_->hide();
      contenido_->deleteLater();
    }
    contenido_ = render_->construir(nuevo);
    layout()->addWidget(contenido_);
    if (auto* t = qobject_cast<QTabWidget*>(contenido_); t && pestana >= 0) {
      t->setCurrentIndex(pestana);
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
    lienzo_ = new Lienzo([this] { return editor_ ? editor_->describir() : vista::Nodo{}; });
    l->addWidget(lienzo_);
  }
  void soltar() { editor_ = nullptr; }
  EditorAtajo* editor() const { return editor_; }
  void refrescar() { lienzo_->pedirRefresco(); }
  void reject() override {
    if (editor_) {
      auto* e = editor_;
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
    observado_ = vista_->suscribir([this] {
      lienzo_->pedirRefresco();
      QTimer::singleShot(0, this, [this] { seguirHoja(); });
    });
  }

 private:
  void seguirHoja() {
    EditorAtajo* abierto = vista_->hoja();
    // A sheet closed by Esc or its close button has already let its editor go.
    if (hoja_ && (!hoja_->editor() || hoja_->editor() != abierto)) {
      hoja_->soltar();
      hoja_->hide();
      hoja_->deleteLater();
      hoja_ = nullptr;
    }
    if (abierto && !hoja_) {
      hoja_ = new Hoja(*abierto, this);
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

// Qt key → virtual key code.
struct Par {
  int qt;
  std::int64_t codigo;
};
constexpr Par kTeclas[] = {
    {Qt::Key_A, 0},        {Qt::Key_S, 1},          {Qt::Key_D, 2},
    {Qt::Key_F, 3},        {Qt::Key_H, 4},          {Qt::Key_G, 5},
    {Qt::Key_Z, 6},        {Qt::Key_X, 7},          {Qt::Key_C, 8},
    {Qt::Key_V, 9},        {Qt::Key_B, 11},         {Qt::Key_Q, 12},
    {Qt::Key_W, 13},       {Qt::Key_E, 14},         {Qt::Key_R, 15},
    {Qt::Key_Y, 16},       {Qt::Key_T, 17},         {Qt::Key_1, 18},
    {Qt::Key_2, 19},       {Qt::Key_3, 20},         {Qt::Key_4, 21},
    {Qt::Key_6, 22},       {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
    {Qt::Key_9, 25},       {Qt::Key_7, 26},         {Qt::Key_Minus, 27},
    {Qt::Key_8, 28},       {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30},
    {Qt::Key_O, 31},       {Qt::Key_U, 32},         {Qt::Key_BracketLeft, 33},
    {Qt::Key_I, 34},       {Qt::Key_P, 35},         {Qt::Key_Return, 36},
    {Qt::Key_L, 37},       {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
    {Qt::Key_K, 40},       {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
    {Qt::Key_Comma, 43},   {Qt::Key_Slash, 44},     {Qt::Key_N, 45},
    {Qt::Key_M, 46},       {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
    {Qt::Key_Space, 49},   {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53},  {Qt::Key_Enter, 76},     {Qt::Key_F5, 96},
    {Qt::Key_F6, 97},      {Qt::Key_F7, 98},        {Qt::Key_F3, 99},
    {Qt::Key_F8, 100},     {Qt::Key_F9, 101},       {Qt::Key_F11, 103},
    {Qt::Key_F10, 109},    {Qt::Key_F12, 111},      {Qt::Key_Home, 115},
    {Qt::Key_PageUp, 116}, {Qt::Key_Delete, 117},   {Qt::Key_F4, 118},
    {Qt::Key_End, 119},    {Qt::Key_F2, 120},       {Qt::Key_PageDown, 121},
    {Qt::Key_F1, 122},     {Qt::Key_Left, 123},     {Qt::Key_Right, 124},
    {Qt::Key_Down, 125},   {Qt::Key_Up, 126},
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
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (auto t = teclaDeQt(k->key(), k->modifiers(), k->text())) {
      auto h = manejador_;  // the handler may end this monitor
      h(*t);
    }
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
  t.codigo = par->codigo;
  if (mods & Qt::ShiftModifier) t.banderas |= kMayusculas;
  if (mods & Qt::ControlModifier) t.banderas |= kControl;
  if (mods & Qt::AltModifier) t.banderas |= kOpcion;
  if (mods & Qt::MetaModifier) t.banderas |= kComando;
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
  if (!qApp) return std::nullopt;
  auto* filtro = new FiltroTeclas(std::move(manejador));
  qApp->installEventFilter(filtro);
  QPointer<FiltroTeclas> debil = filtro;
  return Suscripcion([debil] {
    if (!debil) return;
    qApp->removeEventFilter(debil);
    debil->deleteLater();
  });
}

bool traducirQt(std::string& motivo) {
  // Kept for the life of the application, like the QApplication it serves.
  static QTranslator* traduccion = nullptr;
  if (traduccion) return true;
  QLocale rioplatense(QLocale::Spanish, QLocale::Argentina);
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
  traduccion = t.release();
  return true;
}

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
    QDialog::accept();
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
  QObject::connect(lista, &QListWidget::itemDoubleClicked, d, &QDialog::accept);
  l->addWidget(botones);
  return d;
}

std::optional<std::string> PanelAbrirQt::elegirApp(const PedidoApp& pedido) {
  std::unique_ptr<QDialog> d(
      crearSelectorApps(catalogo_.apps(), pedido, QApplication::activeWindow()));
  if (d->exec() != QDialog::Accepted) return std::nullopt;
  auto* lista = d->findChild<QListWidget*>("apps");
  auto* item = lista ? lista->currentItem() : nullptr;
  if (!item) return std::nullopt;
  return item->data(Qt::UserRole).toString().toStdString();
}

}  // namespace tramola::qt
