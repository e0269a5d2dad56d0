#include "ui/qt/aviso_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace tramola::qt {
namespace {

constexpr int kMargenLateral = 18, kMargenVertical = 10, kEspacio = 2;
constexpr qreal kRadio = 12;
// The dark, nearly opaque background of a heads-up display.
const QColor kFondo(30, 30, 32, 235);

// The bubble's window: it only paints its background; the labels are its children.
class VentanaGlobo final : public QWidget {
 public:
  VentanaGlobo()
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                             Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing a window normally activates it; this keeps show() from taking the focus from
    // whatever the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kFondo);
    p.drawRoundedRect(QRectF(rect()), kRadio, kRadio);
  }
};

QLabel* etiqueta(const QString& texto, Fuente fuente, const QColor& color, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->setFont(fuenteQt(fuente));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // Left to detect the format, QLabel could read a title or file name that contains tags as rich
  // text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

// What a shell takes literally in a word: the characters Python's shlex leaves unquoted, and any
// letter, digit or mark beyond ASCII.
bool literalEnShell(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("@%+=:,./-_").contains(static_cast<char>(c));
  }
  return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

bool esControl(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The path as one word a POSIX shell reads back as exactly that path: bare when nothing in it is
// special to the shell; else in single quotes, each ' written '\'' (what GLib's g_shell_quote
// and the terminals' file drops write); and when it holds control characters, which no
// terminal must ever receive raw (a newline would run what follows, a ^C interrupts), in
// ANSI-C quotes ($'…', bash, zsh, ksh and POSIX.1-2024 shells) with each control byte written
// as an octal escape.
QString palabraShell(const QString& ruta) {
  const auto puntos = ruta.toUcs4();
  bool literal = !puntos.isEmpty(), control = false;
  for (char32_t c : puntos) {
    literal = literal && literalEnShell(c);
    control = control || esControl(c);
  }
  if (literal) return ruta;
  if (!control) return "'" + QString(ruta).replace("'", R"('\'')") + "'";
  QString r = "$'";
  for (char32_t c : puntos) {
    if (c == '\\' || c == '\'') {
      r += '\\';
      r += QChar(static_cast<char16_t>(c));
    } else if (c == '\n') {
      r += R"(\n)";
    } else if (c == '\t') {
      r += R"(\t)";
    } else if (esControl(c)) {
      for (char b : QString::fromUcs4(&c, 1).toUtf8()) {
        r += QString::asprintf("\\%03o", static_cast<unsigned char>(b));
      }
    } else {
      r += QString::fromUcs4(&c, 1);
    }
  }
  return r + "'";
}

// The files as plain text: their paths on one line, each one shell word, so that a paste into a
// terminal gives the command one argument per file and runs nothing. None when a name is not
// UTF-8: no text says it, and a stand-in character would name another file.
std::optional<QString> textoParaPegar(const std::vector<UrlArchivo>& urls) {
  QStringList palabras;
  for (const auto& u : urls) {
    QByteArray bytes = QByteArray::fromStdString(u.ruta);
    QString ruta = QString::fromUtf8(bytes);
    if (ruta.toUtf8() != bytes) return std::nullopt;
    palabras << palabraShell(ruta);
  }
  return palabras.join(' ');
}

}  // namespace

QFont fuenteQt(Fuente fuente) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // A size in pixels does not vary with the screen's DPI. It has to be whole, so 12.5 becomes 13.
  f.setPixelSize(static_cast<int>(std::lround(fuente.puntos)));
  f.setWeight(fuente.peso == PesoFuente::seminegrita ? QFont::DemiBold : QFont::Normal);
  return f;
}

double MedidorTextoQt::anchoNatural(std::string_view texto, Fuente fuente) const {
  QFontMetricsF m(fuenteQt(fuente));
  // Rounded up, so that a text 81.2 wide asks for 82 and is not short by a fraction. The size is
  // passed along because a string_view need not end in a null.
  return std::ceil(
      m.horizontalAdvance(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()))));
}

PanelAvisoQt::PanelAvisoQt(const ContenidoAviso& contenido, QRect marco)
    : ventana_(std::make_unique<VentanaGlobo>()) {
  auto* pila = new QVBoxLayout(ventana_.get());
  pila->setContentsMargins(kMargenLateral, kMargenVertical, kMargenLateral, kMargenVertical);
  pila->setSpacing(kEspacio);
  pila->addWidget(etiqueta(QString::fromStdString(contenido.titulo), kFuenteTituloAviso, Qt::white,
                           ventana_.get()),
                  0, Qt::AlignHCenter);
  if (!contenido.detalle.empty()) {
    // At most the panel's width less the margins, cut in the middle: a long file name keeps
    // its beginning and its extension.
    int ancho = std::max(0, marco.width() - 2 * kMargenLateral);
    QFontMetrics m(fuenteQt(kFuenteDetalleAviso));
    // With a frame 300 wide, ancho is 300 - 2 * 18 = 264; a frame narrower than 36 gives 0 and not
    // a negative width.
    QString texto = m.elidedText(QString::fromStdString(contenido.detalle), Qt::ElideMiddle, ancho);
    auto* detalle =
        etiqueta(texto, kFuenteDetalleAviso, QColor(255, 255, 255, 204), ventana_.get());
    detalle->setMaximumWidth(ancho);
    pila->addWidget(detalle, 0, Qt::AlignHCenter);
  }
  ventana_->setGeometry(marco);
  // The fixed size keeps the layout's own minimum from enlarging the window, which must go on
  // matching the mask cut below.
  ventana_->setFixedSize(marco.size());
  // Without a compositing manager nothing is translucent: the window's shape keeps the corners
  // round all the same.
  QPainterPath contorno;
  // A mask is in the window's own coordinates, so it starts at (0, 0) and not at the frame's
  // position.
  contorno.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(marco.size())), kRadio, kRadio);
  ventana_->setMask(QRegion(contorno.toFillPolygon().toPolygon()));
}

PanelAvisoQt::~PanelAvisoQt() = default;

void PanelAvisoQt::fijarAlfa(double alfa) {
  ventana_->setWindowOpacity(alfa);
}

void PanelAvisoQt::ordenarAlFrente() {
  ventana_->show();
  ventana_->raise();
}

void PanelAvisoQt::ordenarFuera() {
  ventana_->hide();
}

void PanelAvisoQt::animarAlfa(double alfa, double segundos, std::function<void()> alTerminar) {
  // The window is both target and parent, so destroying the panel also destroys a running
  // animation.
  auto* animacion = new QPropertyAnimation(ventana_.get(), "windowOpacity", ventana_.get());
  animacion->setDuration(static_cast<int>(std::lround(segundos * 1000)));
  // No start value is set: the animation begins at the opacity the window has when it starts.
  animacion->setEndValue(alfa);
  // Called from the loop, not from inside the animation's signal: the callback may well drop this
  // panel, and the animation with it.
  QObject::connect(animacion, &QPropertyAnimation::finished, ventana_.get(),
                   [f = std::move(alTerminar)] {
                     // Queued on the application and not on the window, so the call still arrives
                     // if the panel is gone by then. An empty callback is allowed.
                     if (f) QMetaObject::invokeMethod(qApp, f, Qt::QueuedConnection);
                   });
  animacion->start(QAbstractAnimation::DeleteWhenStopped);
}

std::shared_ptr<PanelAviso> PanelesAvisoQt::crearPanel(const ContenidoAviso& contenido,
                                                       Rect marco) {
  if (QGuiApplication::screens().isEmpty()) return nullptr;
  QRect r(static_cast<int>(std::lround(marco.x)), static_cast<int>(std::lround(marco.y)),
          static_cast<int>(std::lround(marco.ancho)), static_cast<int>(std::lround(marco.alto)));
  return std::make_shared<PanelAvisoQt>(contenido, r);
}

void PortapapelesQt::escribirUrls(const std::vector<UrlArchivo>& urls) {
  QByteArray lista, copiados("copy");
  for (const auto& u : urls) {
    QByteArray url = QByteArray::fromStdString(u.texto());
    lista += url + "\r\n";
    copiados += "\n" + url;
  }
  auto* datos = new QMimeData;
  datos->setData(QStringLiteral("text/uri-list"), lista);
  datos->setData(QStringLiteral("x-special/gnome-copied-files"), copiados);
  // Without text the URL types, whose percent-encoding carries any byte, still paste the files.
  if (auto texto = textoParaPegar(urls)) datos->setText(*texto);
  // The clipboard takes the data over; what it held before goes.
  QGuiApplication::clipboard()->setMimeData(datos, QClipboard::Clipboard);
}

}  // namespace tramola::qt
