#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/vistas/descripcion.h"
#include "app/vistas/editor_atajo.h"
#include "app/vistas/facilidades_vistas.h"

namespace tramola {

// The list of file shortcuts in the keyboard page, and the editor sheet it presents.
class SeccionAtajosArchivos {
 public:
  SeccionAtajosArchivos(FacilidadesVistas& f, std::function<void()> alCambiar);

  vista::Nodo describir();

  // "Editar" on a row, and "Agregar atajo…".
  void editar(const AtajoArchivo& a);
  void agregar();

  const std::optional<AtajoArchivo>& editando() const { return editando_; }
  bool nuevo() const { return nuevo_; }
  // The open sheet; nullptr when none is open.
  EditorAtajo* editor() { return editor_.get(); }

 private:
  void abrir();
  void cerrar();
  vista::Nodo filaAtajo(const AtajoArchivo& a);

  FacilidadesVistas& f_;
  std::function<void()> alCambiar_;
  std::optional<AtajoArchivo> editando_;
  bool nuevo_ = false;
  std::unique_ptr<EditorAtajo> editor_;
  // A closed editor, kept until the next one opens: the sheet closes from inside its own
  // callbacks.
  std::unique_ptr<EditorAtajo> cerrado_;
};

}  // namespace tramola
