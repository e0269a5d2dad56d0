#pragma once

#include <cstdint>

#include "platform/teclado.h"

// Keys and modifiers in their stored form. The settings keep what they always kept (a file
// shortcut's "tecla" as a Mac virtual key code and its "mods" as event flags, the window keys'
// "atajosVentanasTeclas" as a mask of those flags), so that a settings file reads the same in
// every version; the program reads them in its own terms through these, and writes them back
// through these. Any stored key comes back as it was stored.
namespace tramola {

std::int32_t leerTeclaGuardada(std::int64_t guardada);
std::int64_t teclaParaGuardar(std::int32_t tecla);

// Flags that no modifier stands for are left out.
Modificadores leerModificadoresGuardados(std::int64_t guardados);
std::int64_t modificadoresParaGuardar(Modificadores modificadores);

}  // namespace tramola
