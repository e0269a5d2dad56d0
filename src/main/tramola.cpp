// tramola: the menu-bar application. Without a desktop to run on, it plays the demonstration
// scenario on the simulated desktop instead.
#include <iostream>
#include <string>
#include <vector>

#include "main/comandos.h"

int main(int argc, char** argv) {
  return tramola::ejecutarTramola(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                  std::cerr, TRAMOLA_DEMO);
}
