// A small Qt window with a menu bar, for the tests of menu presses over AT-SPI: "Ver › Recargar"
// (Ctrl+R) ends the program with status 4. With --dialogo, a window that the window manager is
// told is a dialog while Qt calls it a plain window, holding one button, "Cancelar", that ends the
// program with status 5.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool dialogo = argc > 1 && std::strcmp(argv[1], "--dialogo") == 0;
  QMainWindow w(nullptr, dialogo ? Qt::Dialog : Qt::Window);
  w.setWindowTitle("menus");
  QMenu* ver = w.menuBar()->addMenu("Ver");
  ver->addAction("Ampliar");
  QAction* recargar = ver->addAction("Recargar");
  recargar->setShortcut(QKeySequence("Ctrl+R"));
  QObject::connect(recargar, &QAction::triggered, [] { QCoreApplication::exit(4); });
  if (dialogo) {
    auto* cancelar = new QPushButton("Cancelar");
    QObject::connect(cancelar, &QPushButton::clicked, [] { QCoreApplication::exit(5); });
    w.setCentralWidget(cancelar);
  }
  w.resize(300, 200);
  w.show();
  return app.exec();
}
