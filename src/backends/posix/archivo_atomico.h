#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tramola::posix {

// Run as root in a folder that belongs to someone else (`sudo tramola defaults …`, say), what is
// created there is given to the folder's owner and group: a file or folder left to root would lock
// the user's own programs out of their settings. Otherwise nothing. 0 or the errno of the failure.
int darAlDuenoDeLaCarpeta(int fd, const std::string& carpeta);

// Creates `ruta` and its missing parents with `modo` (and darAlDuenoDeLaCarpeta). 0 or the errno
// of the failure.
int crearCarpetas(const std::string& ruta, mode_t modo);

// Replaces the file `ruta` with `contenido` so that any reader, even after a crash at any point,
// finds the old file or the new one whole: a new temporary file beside it (".<name>.tmp-…"),
// written, flushed to disk and renamed over `ruta`, then the folder flushed. The new file keeps
// the owner, group and mode of the one it replaces; a first one gets `modo`. On failure the old
// file is untouched and the temporary file removed. 0 or the errno of the failure. `ruta` must not
// be a symbolic link (seguirEnlaces): the rename would replace the link itself.
int escribirArchivoAtomico(const std::string& ruta, std::string_view contenido, mode_t modo);

}  // namespace tramola::posix
