#pragma once

#include <string>
#include <string_view>

// What the file actions say to the user, word for word.
namespace tramola::textos {

inline constexpr std::string_view kCopiado = "Copiado: pegalo con ⌘V";
inline constexpr std::string_view kNoHayArchivos = "No hay archivos en %@";
inline constexpr std::string_view kNoEncuentroCarpeta = "No encuentro la carpeta %@";
inline constexpr std::string_view kElegilaEnAjustes = "Elegila en Ajustes › Teclado";
inline constexpr std::string_view kSinPermiso = "Sin permiso para leer %@";
inline constexpr std::string_view kPrivacidad =
    "Ajustes del Sistema › Privacidad › Archivos y carpetas";
inline constexpr std::string_view kNoEncuentro = "No encuentro %@";
inline constexpr std::string_view kSeMovio =
    "Se movió o se renombró. Elegilo de nuevo en Ajustes › Teclado";
inline constexpr std::string_view kNoSePudoAbrir = "No se pudo abrir %@";
inline constexpr std::string_view kSinAppCarpeta =
    "Ninguna app la pudo abrir. ¿Hay un gestor de archivos instalado?";
inline constexpr std::string_view kSinAppArchivo =
    "Ninguna app lo pudo abrir. ¿Hay una app instalada para este tipo de archivo?";

}  // namespace tramola::textos

namespace tramola {

// `plantilla` with its "%@" replaced by `nombre`.
inline std::string conNombre(std::string_view plantilla, std::string_view nombre) {
  // Only the first marker is replaced, and the inserted name is not searched, so a "%@" inside it
  // stays as it is.
  auto p = plantilla.find("%@");
  if (p == std::string_view::npos) return std::string(plantilla);
  std::string r(plantilla.substr(0, p));
  r += nombre;
  // Skips the marker's two characters: in "No encuentro %@" p is 13, so the tail is empty.
  r += plantilla.substr(p + 2);
  return r;
}

}  // namespace tramola
