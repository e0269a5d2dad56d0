#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "app/vistas/descripcion.h"

namespace tramola::qt {

// Builds Qt widgets from a window description and keeps them current. When a new description has
// the same shape as the last one (the same nodes in the same order), the widgets are updated in
// place, so that a slider being dragged or a focused control survives; otherwise the content is
// rebuilt. Controls call the callbacks of the latest description.
class RenderNodo : public QObject {
 public:
  explicit RenderNodo(QObject* padre = nullptr) : QObject(padre) {}

  // The widget for `raiz` (its children, for a window node), created on the first call and
  // updated or replaced on later ones. The widget is owned by the caller's layout.
  QWidget* construir(const vista::Nodo& raiz);
  // Brings the widgets built by construir() up to `raiz`; false when the shape changed and
  // construir() must be called again.
  bool actualizar(const vista::Nodo& raiz);

 private:
  QWidget* widget(const vista::Nodo& n);
  void poblar(QWidget* w, const vista::Nodo& n);
  void llenarCaja(QWidget* caja, const std::vector<vista::Nodo>& hijos, bool horizontal);
  void refrescar(const vista::Nodo& n);
  const vista::Nodo* actual(const std::string& id) const;
  // The `i`-th option of a selector chosen by the user.
  void elegirOpcion(const std::string& id, int i) const;

  std::string forma_;
  std::map<std::string, QPointer<QWidget>> widgets_;
  std::map<std::string, vista::Nodo> nodos_;  // the latest description of each control, childless
};

// The shape of a description: node kinds, ids and options in order.
std::string formaDe(const vista::Nodo& n);

// A platform symbol name drawn with the toolkit's standard icons.
QIcon iconoSimbolo(const std::string& simbolo);
// An icon from an image file or an icon-theme name.
QIcon iconoDe(const std::string& rutaONombre);
// "**negrita**" in a text, as rich text.
QString textoConNegritas(const std::string& t);

}  // namespace tramola::qt
