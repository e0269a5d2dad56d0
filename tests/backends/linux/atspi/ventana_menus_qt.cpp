// A small Qt window with a menu bar, for the tests of menu presses over AT-SPI: "Ver › Recargar"
// (Ctrl+R) ends the program with status 4.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle("menus");
  QMenu* ver = w.menuBar()->addMenu("Ver");
  ver->addAction("Ampliar");
  QAction* recargar = ver->addAction("Recargar");
  recargar->setShortcut(QKeySequence("Ctrl+R"));
  QObject::connect(recargar, &QAction::triggered, [] { QCoreApplication::exit(4); });
  w.resize(300, 200);
  w.show();
  return app.exec();
}
