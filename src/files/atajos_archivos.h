#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "files/globo.h"
#include "files/uuid.h"
#include "platform/almacen_preferencias.h"
#include "platform/archivos.h"
#include "platform/espacio_trabajo.h"
#include "platform/eventos.h"
#include "platform/notificaciones.h"
#include "platform/observable.h"

namespace tramola {

// One file or folder shortcut.
struct AtajoArchivo {
  Uuid id;                 // identity in this process only: never stored, fresh for every load
  std::int32_t tecla = 0;  // the kernel's key code
  Modificadores mods = 0;
  std::string etiqueta;              // the combination as a Mac writes it, "⌃⌥D"
  std::string ruta;                  // absolute, or beginning with "~"
  std::vector<std::string> excepto;  // bundle identifiers where the shortcut stays off
  bool operator==(const AtajoArchivo&) const = default;
};

// The stored form of a shortcut: a dictionary of exactly "tecla", "mods", "etiqueta", "ruta" and
// "excepto", the key and its modifiers as the settings keep them (teclas_guardadas.h).
Valor valorDeAtajo(const AtajoArchivo& a);
// A stored element read tolerantly, with a fresh identifier: "tecla" and "mods" must be integers
// and "ruta" a string; "etiqueta" falls back to "" and "excepto" to an empty list when absent or
// of another kind. None for anything else.
std::optional<AtajoArchivo> leerAtajo(const Valor& v);

// The list of shortcuts that the settings edit. It alone writes the stored list, in full after
// every change; the engine's snapshot follows the store. A list stored from outside (`tramola
// defaults write`, another process) is loaded again when the store announces a change; the
// program's own writes load nothing, so the shortcuts keep their identity. Main thread only.
class AtajosArchivos : public Observable {
 public:
  AtajosArchivos(AlmacenPreferencias& d, const SistemaArchivos& archivos,
                 CentroNotificaciones& notificaciones);
  AtajosArchivos(const AtajosArchivos&) = delete;
  AtajosArchivos& operator=(const AtajosArchivos&) = delete;

  const std::vector<AtajoArchivo>& lista() const { return lista_; }

  // Replaces the list with the stored one; elements that do not read are dropped.
  void cargar();
  void guardarTodo();
  // Adds `a`, or replaces the shortcut with its identifier where it stands, after taking its
  // combination away from any other shortcut; then writes.
  void guardar(const AtajoArchivo& a);
  void borrar(const Uuid& id);
  bool destinoExiste(const AtajoArchivo& a) const;
  std::string nombreDestino(const AtajoArchivo& a) const;

 private:
  void fijarLista(std::vector<AtajoArchivo> lista);
  std::vector<AtajoArchivo> leerGuardados() const;
  void alCambiarAlmacen();

  AlmacenPreferencias& d_;
  const SistemaArchivos& archivos_;
  std::vector<AtajoArchivo> lista_;
  Suscripcion observador_;
};

// The destination of the stored shortcut that this key press triggers, or none: the first entry
// of the snapshot with the key and the modifiers that count for it decides, and gives none while
// Tramola itself or one of the entry's excepted applications is in front. The view lasts until the
// snapshot is rebuilt. Allocation-free: it runs on every key press.
std::optional<std::string_view> buscarAtajo(const Evento& evento, const AjustesMotor& ajustes,
                                            const EspacioTrabajo& espacio) noexcept;

// Opens a shortcut's destination: a folder in the file manager, a file with its application.
class AperturaAtajos {
 public:
  AperturaAtajos(const SistemaArchivos& archivos, EspacioTrabajo& espacio, Globo& globo)
      : archivos_(archivos), espacio_(espacio), globo_(globo) {}

  // Main thread. A destination that is gone gets a bubble instead.
  void abrirAtajo(const std::string& ruta);

 private:
  const SistemaArchivos& archivos_;
  EspacioTrabajo& espacio_;
  Globo& globo_;
};

// The action that a shortcut's key press queues.
Accion accionAbrirAtajo(AperturaAtajos& apertura, std::string ruta);

}  // namespace tramola
