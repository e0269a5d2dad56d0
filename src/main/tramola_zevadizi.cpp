// tramola-zevadizi: the lid helper daemon.
#include <iostream>
#include <string>
#include <vector>

#include "main/zevadizi.h"

// Passes the arguments after the program name to ejecutarZevadizi and makes its result the exit
// status.
int main(int argc, char** argv) {
  return tramola::ejecutarZevadizi(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                   std::cerr);
}
