// tramola-sim: plays a scenario on the simulated desktop and prints the transcript.
#include <iostream>
#include <string>
#include <vector>

#include "main/comando_escenario.h"

int main(int argc, char** argv) {
  return tramola::ejecutarTramolaSim(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                     std::cerr);
}
