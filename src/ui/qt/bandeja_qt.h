#pragma once

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "app/interfaz_usuario.h"

namespace tramola::qt {

// Makes the widget that a window shows; the shell gives it its frame (title, size, place).
using FabricaVentanas = std::function<QWidget*(TipoVentana)>;

// The tray icon for a state of the menu-bar item, drawn from the SVG shipped for that symbol;
// a null icon for a symbol without one.
QIcon iconoBarraDe(const std::string& simbolo);

// The application's interface with Qt Widgets: the tray icon with its menu, the two windows as
// frames around what the factory makes, and the alert. The icon is shown from the event loop,
// never while the alert is up nor once the application was asked to end. Without a tray host it
// says so once on `errores` and keeps running: the windows stay reachable from the command line.
class InterfazQt final : public InterfazUsuario {
 public:
  InterfazQt(FabricaVentanas fabrica, std::ostream& errores);
  ~InterfazQt() override;
  InterfazQt(const InterfazQt&) = delete;
  InterfazQt& operator=(const InterfazQt&) = delete;

  // Who answers a chosen row, and who ends the application.
  void alElegir(std::function<void(AccionMenu)> f) { alElegir_ = std::move(f); }
  void alTerminar(std::function<void()> f) { alTerminar_ = std::move(f); }

  void mostrarBarra(const Barra& barra) override;
  void crearVentana(TipoVentana tipo, const std::string& titulo, Tamano contenido) override;
  EstadoVentana mostrarVentana(TipoVentana tipo) override;
  void cerrarVentana(TipoVentana tipo) override;
  void mostrarAlerta(const std::string& mensaje, const std::string& informativo) override;
  void terminar() override;

  bool hayBandeja() const { return hayBandeja_; }
  // Whether the application was asked to end.
  bool terminada() const { return terminada_; }
  QSystemTrayIcon& bandeja() { return *bandeja_; }
  QMenu& menu() { return *menu_; }
  const std::string& simbolo() const { return simbolo_; }
  // The created window; nullptr before.
  QWidget* ventana(TipoVentana tipo) const;

 private:
  FabricaVentanas fabrica_;
  std::function<void(AccionMenu)> alElegir_;
  std::function<void()> alTerminar_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> bandeja_;
  std::map<TipoVentana, std::unique_ptr<QWidget>> ventanas_;
  void pedirBandeja();
  void alActivar(QSystemTrayIcon::ActivationReason r);

  std::string simbolo_;
  bool hayBandeja_;
  bool terminada_ = false;
  bool alertaArriba_ = false;
  bool bandejaPedida_ = false;
};

}  // namespace tramola::qt
