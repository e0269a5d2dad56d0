#pragma once

#include <vector>

#include "engine/ajustes_motor.h"
#include "platform/eventos.h"

namespace tramola {

// Every key press the key dispatch can take under the snapshot `a`, one entry per combination,
// none twice: the window arrows with their mask, Esc, the stored file shortcuts, ⌃⌥D, ⌘2, and the
// keys of each F-key row that has an application (the F key, the special code some keyboards
// send for it, its media key), F5 also while the reload rule is on. A platform that must claim
// keys beforehand claims these. The Finder keys are left out: they act only with the Finder in
// front, and no desktop that claims keys beforehand has it.
std::vector<TeclaDeInteres> teclasDeInteres(const AjustesMotor& a);

}  // namespace tramola
