#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tramola::posix {

// Creates `ruta` and its missing parents with `modo`. 0 or the errno of the failure.
int crearCarpetas(const std::string& ruta, mode_t modo);

// Replaces the file `ruta` with `contenido` so that any reader, even after a crash at any point,
// finds the old file or the new one whole: a new temporary file beside it (".<name>.tmp-…"),
// written, flushed to disk and renamed over `ruta`, then the folder flushed. On failure the old
// file is untouched and the temporary file removed. 0 or the errno of the failure.
int escribirArchivoAtomico(const std::string& ruta, std::string_view contenido, mode_t modo);

}  // namespace tramola::posix
