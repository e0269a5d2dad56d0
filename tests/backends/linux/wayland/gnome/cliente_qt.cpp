// A Qt window for the GNOME tests: application id com.quorvane.PruebaQt, frameless so that its
// size is its frame's. Writes on descriptor 3 "pid N" once shown, then "tamano ANCHO ALTO"
// whenever the compositor gives it a new size.
#include <unistd.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QResizeEvent>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void decir(const std::string& linea) {
  const std::string l = linea + "\n";
  if (::write(3, l.data(), l.size()) < 0) std::perror("cliente_qt");
}

class Ventana final : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent* /*e*/) override {
    QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::darkCyan);
  }
  void resizeEvent(QResizeEvent* e) override {
    decir("tamano " + std::to_string(e->size().width()) + " " + std::to_string(e->size().height()));
  }
  void exposeEvent(QExposeEvent* e) override {
    QRasterWindow::exposeEvent(e);
    if (isExposed() && !dicho_) {
      dicho_ = true;
      decir("pid " + std::to_string(::getpid()));
    }
  }

 private:
  bool dicho_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::puts(
          "cliente_qt: a frameless Qt window (app id com.quorvane.PruebaQt) that writes its\n"
          "pid and every size it is given on descriptor 3. No options.");
      return 0;
    }
  }
  QGuiApplication app(argc, argv);
  QGuiApplication::setDesktopFileName("com.quorvane.PruebaQt");
  Ventana v;
  v.setFlag(Qt::FramelessWindowHint);
  v.setTitle("Prueba Qt");
  v.resize(400, 300);
  v.show();
  return QGuiApplication::exec();
}
