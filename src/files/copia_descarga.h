#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "engine/vigencia.h"
#include "files/globo.h"
#include "files/textos.h"
#include "platform/archivos.h"
#include "platform/cola_principal.h"
#include "platform/eventos.h"
#include "platform/portapapeles.h"

namespace tramola {

// Extensions of downloads still under way, compared with the lower-cased last extension.
inline constexpr std::array<std::string_view, 5> extensionesParciales = {
    "crdownload", "download", "part", "partial", "opdownload"};

enum class EstadoDescarga {
  encontrado = 0,    // a file was chosen
  vacia = 1,         // the folder was read and holds no candidate
  noEncontrada = 2,  // no folder, or it cannot be listed for a reason other than permission
  sinPermiso = 3,    // reading the folder was refused
};

// A file that may be the last download, with its dates (nanoseconds since 1970); a missing date
// is earlier than any real one.
struct Candidato {
  std::optional<std::int64_t> creado;
  std::optional<std::int64_t> agregado;
};

struct ResultadoDescarga {
  std::optional<UrlArchivo> archivo;
  EstadoDescarga estado = EstadoDescarga::noEncontrada;
};

inline constexpr const char* kColaDescarga = "Tramola.descarga";
inline constexpr std::string_view kNombreDescargas = "Descargas";

// ⌃⌥D, neither Shift nor Command, not posted by Tramola, with the copy switched on. Caps Lock and
// fn do not matter. Allocation-free: it runs on every key press.
bool esTeclaCopiar(const Evento& evento, const AjustesMotor& ajustes) noexcept;

// The index of the newest candidate: the later creation date wins, the later date added breaks a
// tie, and the one listed first stays when both are equal. None when there are none.
std::optional<std::size_t> elegirMasReciente(std::span<const Candidato> candidatos);

// The newest regular file of `carpeta` that is neither hidden nor an unfinished download. Reads
// the folder: run it off the main queue.
ResultadoDescarga buscarMasReciente(const SistemaArchivos& archivos, const UrlArchivo& carpeta);

// ⌃⌥D: the last download goes on the pasteboard and a bubble says so. The folder is read on a
// serial queue of its own; the pasteboard and the bubble are touched on the main queue only.
class CopiaDescarga {
 public:
  CopiaDescarga(const AjustesMotor& ajustes, const SistemaArchivos& archivos, ColaPrincipal& cola,
                Portapapeles& portapapeles, Globo& globo)
      : ajustes_(ajustes),
        archivos_(archivos),
        cola_(cola),
        portapapeles_(portapapeles),
        globo_(globo) {}
  CopiaDescarga(const CopiaDescarga&) = delete;
  CopiaDescarga& operator=(const CopiaDescarga&) = delete;

  // The bubble's first line after a copy (how to paste it on this desktop).
  void fijarTextoCopiado(std::string texto) { textoCopiado_ = std::move(texto); }
  // Main thread; returns at once. The folder and its name are fixed here, before the hand-over.
  void copiarDescargaReciente();
  // Main thread.
  void informarCopia(EstadoDescarga estado, const std::optional<UrlArchivo>& archivo,
                     std::string_view nombreCarpeta);

 private:
  const AjustesMotor& ajustes_;
  const SistemaArchivos& archivos_;
  ColaPrincipal& cola_;
  Portapapeles& portapapeles_;
  Globo& globo_;
  std::string textoCopiado_{textos::kCopiado};
  std::unique_ptr<ColaSerie> colaDescarga_;  // created on first use
  Vigencia vigencia_;
};

// The action that ⌃⌥D queues.
Accion accionCopiarDescargaReciente(CopiaDescarga& copia);

}  // namespace tramola
