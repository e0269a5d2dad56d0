// A plain Qt window for the Wayland desktops' tests: its app id and title from the arguments,
// without decorations (its frame is its surface), and each size the compositor gives it written
// as "tam ANCHO ALTO" on descriptor 3. With --hay-wayland alone: whether Qt's Wayland platform is
// installed (status 0), without a display.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QResizeEvent>
#include <QWidget>
#include <string>

namespace {

class Ventana final : public QWidget {
 protected:
  void resizeEvent(QResizeEvent* e) override {
    const std::string linea = "tam " + std::to_string(e->size().width()) + " " +
                              std::to_string(e->size().height()) + "\n";
    [[maybe_unused]] auto n = ::write(3, linea.data(), linea.size());
    QWidget::resizeEvent(e);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && QString::fromUtf8(argv[1]) == "--hay-wayland") {
    const QDir carpeta(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return carpeta.entryList({"libqwayland-*.so"}, QDir::Files).isEmpty() ? 1 : 0;
  }
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  QGuiApplication::setDesktopFileName(QString::fromUtf8(argv[1]));
  Ventana w;
  w.setWindowFlag(Qt::FramelessWindowHint);
  w.setWindowTitle(QString::fromUtf8(argv[2]));
  w.resize(400, 300);
  w.show();
  return app.exec();
}
