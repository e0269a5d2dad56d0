// tramola-entrada: the keyboard service.
#include <iostream>
#include <string>
#include <vector>

#include "entrada/servicio_entrada.h"

int main(int argc, char** argv) {
  return tramola::entrada::ejecutarServicio(std::vector<std::string>(argv + 1, argv + argc),
                                            std::cout, std::cerr);
}
