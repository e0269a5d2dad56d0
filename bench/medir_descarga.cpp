// One search for the last download in a real folder, as ⌃⌥D makes it, for the side-by-side
// comparison with ls in ultima_descarga_vs_ls.py. Prints the file chosen (or the outcome).
//
//   build/release/bench/medir_descarga FOLDER
#include <cstdio>

#include "backends/posix/archivos_posix.h"
#include "files/copia_descarga.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: medir_descarga CARPETA\n");
    return 2;
  }
  tramola::posix::ArchivosPosix archivos;
  auto r = tramola::buscarMasReciente(archivos, tramola::UrlArchivo{argv[1], true});
  if (r.archivo) {
    std::printf("%s\n", r.archivo->ruta.c_str());
  } else {
    std::printf("sin archivo (estado %d)\n", static_cast<int>(r.estado));
  }
  return 0;
}
