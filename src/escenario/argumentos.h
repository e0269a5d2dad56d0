#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/eventos.h"
#include "platform/valor.h"

namespace tramola::escenario {

// The arguments of one `accion` step, the one way every action reads them: a key outside those
// the action takes, a missing one or one of the wrong kind is refused (Rechazo) with its path
// (`pasos[3].accion.args.tipo: se esperaba un entero de 0 a 65535`).
class Argumentos {
 public:
  // `donde` names the arguments themselves (`pasos[3].accion.args`).
  Argumentos(const Diccionario& args, std::string donde,
             std::initializer_list<const char*> permitidas);

  bool tiene(const char* clave) const { return args_.count(clave) > 0; }

  bool booleano(const char* clave) const;
  std::int64_t entero(const char* clave, std::int64_t minimo, std::int64_t maximo) const;
  std::string texto(const char* clave) const;
  // One character of the basic multilingual plane: one UTF-16 unit.
  char16_t caracter(const char* clave) const;
  // A key-down event as a `tecla` step gives it (the Mac's key code and flags), in the program's
  // terms.
  Evento evento(const char* clave) const;

 private:
  std::string donde(const char* clave) const { return donde_ + "." + clave; }
  const Valor& valor(const char* clave) const;

  const Diccionario& args_;
  std::string donde_;
};

// The arguments of the action step at `donde` (`pasos[3].accion`), taking only `permitidas`;
// with none, the action takes no arguments.
Argumentos argumentos(const Diccionario& args, const std::string& donde,
                      std::initializer_list<const char*> permitidas);

}  // namespace tramola::escenario
