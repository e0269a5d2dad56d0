#pragma once

#include <string>

namespace tramola::posix {

// $HOME when set and not empty, else the home folder of the user database, else "/".
std::string carpetaPersonalDelUsuario();

// $XDG_CONFIG_HOME when it is an absolute path, else "<home>/.config".
std::string carpetaConfiguracion();

// The folder part of `ruta` ("." when it has none) and the last component.
std::string carpetaDe(const std::string& ruta);
std::string nombreDe(const std::string& ruta);

}  // namespace tramola::posix
