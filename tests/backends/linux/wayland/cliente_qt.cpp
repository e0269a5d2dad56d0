// A Qt window for the Wayland tests: cliente_qt APP_ID TITLE. Qt hands the compositor its desktop
// file name as the toplevel's app id. Each size the window draws itself at is written as "WIDTH
// HEIGHT" on descriptor 3, where the test left one open.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Descriptor 3 as the test left it, read before Qt opens any of its own (its Wayland socket
// would take a free 3).
int salida = -1;

class Ventana : public QWidget {
 protected:
  // Painting comes right before the frame reaches the compositor: the size written is the one
  // the compositor is about to see.
  void paintEvent(QPaintEvent* /*e*/) override {
    const std::string linea = std::to_string(width()) + " " + std::to_string(height()) + "\n";
    if (salida >= 0 && ::write(salida, linea.data(), linea.size()) < 0) {
      // The test stopped listening.
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (::fcntl(3, F_GETFD) != -1) salida = 3;
  if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
    std::puts("cliente_qt APP_ID TITLE: one Qt window whose Wayland app id is APP_ID");
    return argc == 2 ? 0 : 2;
  }
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QString::fromUtf8(argv[1]));
  Ventana ventana;
  ventana.setWindowTitle(QString::fromUtf8(argv[2]));
  ventana.resize(320, 200);
  ventana.show();
  return QApplication::exec();
}
