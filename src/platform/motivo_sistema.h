// The system's reason for a failed file operation, in the words of the rest of the program: the C
// library's own texts are in English under the C locale the program runs in.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

namespace tramola {

inline std::string motivoDelSistema(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "no hay permiso";
    case ENOENT:
      return "no existe";
    case EISDIR:
      return "es una carpeta";
    case ENOTDIR:
      return "una parte de la ruta no es una carpeta";
    case ELOOP:
      return "demasiados enlaces simbólicos";
    case ENAMETOOLONG:
      return "la ruta es demasiado larga";
    case EMFILE:
    case ENFILE:
      return "hay demasiados archivos abiertos";
    case ENOMEM:
      return "falta memoria";
    case EIO:
      return "error de entrada/salida";
    case ENXIO:
    case ENODEV:
      return "el dispositivo no está";
    case EROFS:
      return "el sistema de archivos es de solo lectura";
    case ENOSPC:
      return "no queda espacio";
    case EINVAL:
      return "el archivo no admite lectura";
    default:
      return std::string("error ") + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

}  // namespace tramola
