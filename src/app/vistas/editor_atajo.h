#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/vistas/descripcion.h"
#include "app/vistas/facilidades_vistas.h"
#include "engine/teclas.h"
#include "files/atajos_archivos.h"

namespace tramola {

// A combination as the running system writes it.
std::string combinacionVisible(const Textos& t, Modificadores modificadores,
                               std::string_view nombre);
// A stored label (as escribirCombinacion writes it in the Mac's style) as the running system
// writes combinations.
std::string etiquetaVisible(const Textos& t, Modificadores modificadores,
                            std::string_view guardada);

// The editor of one file shortcut: records a combination from the keyboard, chooses the
// destination and the applications where the shortcut stays off, warns about clashes, saves.
// `cerrar` ends the sheet; it may destroy the editor only after returning to the caller's loop
// (the section keeps a closed editor until the next one opens).
class EditorAtajo {
 public:
  EditorAtajo(FacilidadesVistas& f, std::optional<AtajoArchivo> original,
              std::function<void()> cerrar, std::function<void()> alCambiar);
  ~EditorAtajo();
  EditorAtajo(const EditorAtajo&) = delete;
  EditorAtajo& operator=(const EditorAtajo&) = delete;

  vista::Nodo describir();

  void empezarGrabacion();
  void terminarGrabacion();
  void teclaGrabada(const TeclaPulsada& t);
  void elegirDestino();
  void agregarApp();
  void quitarApp(const std::string& bundleId);
  void guardarEditor();
  // The sheet's "Cancelar", and what closing the sheet by other means does.
  void cancelar();

  const std::optional<AtajoArchivo>& original() const { return original_; }
  const std::optional<std::int32_t>& tecla() const { return tecla_; }
  Modificadores mods() const { return mods_; }
  const std::string& etiqueta() const { return etiqueta_; }
  const std::string& ruta() const { return ruta_; }
  const std::vector<std::string>& excepto() const { return excepto_; }
  bool grabando() const { return grabando_; }
  const std::string& aviso() const { return aviso_; }

 private:
  std::vector<std::string> avisos(std::int32_t tecla, Modificadores m) const;

  FacilidadesVistas& f_;
  std::optional<AtajoArchivo> original_;
  std::function<void()> cerrar_;
  std::function<void()> alCambiar_;
  std::optional<std::int32_t> tecla_;
  Modificadores mods_ = 0;
  std::string etiqueta_;
  std::string ruta_;
  std::vector<std::string> excepto_;
  bool grabando_ = false;
  std::optional<Suscripcion> monitor_;
  std::string aviso_;
};

}  // namespace tramola
