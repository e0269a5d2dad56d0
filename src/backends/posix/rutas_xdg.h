#pragma once

#include <string>

namespace tramola::posix {

// $HOME when set and not empty, else the home folder of the user database, else "/".
std::string carpetaPersonalDelUsuario();

// $XDG_CONFIG_HOME when it is an absolute path, else "<home>/.config".
std::string carpetaConfiguracion();

// Where `ruta` leads once the symbolic links in its last component are followed: a link may lead to
// another, and a relative one counts from the folder it sits in. `ruta` itself when it is no link;
// the path a dangling link names (where the file would be created). `error` is ELOOP after too
// many links, or the errno of a link that could not be read.
struct DestinoEnlace {
  std::string ruta;
  int error = 0;
};
DestinoEnlace seguirEnlaces(const std::string& ruta);

// The folder part of `ruta` ("." when it has none) and the last component.
std::string carpetaDe(const std::string& ruta);
std::string nombreDe(const std::string& ruta);

}  // namespace tramola::posix
