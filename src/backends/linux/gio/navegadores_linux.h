#pragma once

#include <span>
#include <string_view>

namespace tramola::linux_ {

// A web browser by its name and by the desktop-file ids (without ".desktop") it is installed under
// on Linux: the distributions' packages, the vendors' own and Flatpak's.
struct NavegadorLinux {
  std::string_view nombre;
  std::span<const std::string_view> idsEscritorio;
};

// Every browser Tramola treats as one, each once.
std::span<const NavegadorLinux> navegadoresLinux();

// Whether `idEscritorio` is one of those browsers.
bool esNavegadorLinux(std::string_view idEscritorio);

}  // namespace tramola::linux_
