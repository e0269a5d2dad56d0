#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tramola::posix {

// Root working on files that another user controls (`sudo tramola defaults …` with the user's
// HOME, say) must get no more from them than that user could: a link the user plants would
// otherwise lead root to read, replace, move or create files anywhere. While one of these lives,
// the file operations of the thread that made it (and only those: other threads keep their rights)
// run with the user's ids and groups, so the kernel applies the user's own rights, and what they
// create is the user's. A thread started meanwhile would begin with the user's rights too. The user
// is the first owner other than root of a folder or link met on the way to `ruta`, from "/" down
// and through every link. Nothing changes for a process that is not root, for a way that only root
// controls, or inside another one of these.
class DerechosDelDueno {
 public:
  explicit DerechosDelDueno(const std::string& ruta);
  ~DerechosDelDueno();
  DerechosDelDueno(const DerechosDelDueno&) = delete;
  DerechosDelDueno& operator=(const DerechosDelDueno&) = delete;

  // The errno of a switch that could not be made: then nothing must be done on `ruta`.
  int error() const { return error_; }
  // Empty, or why `ruta` cannot be worked on, to be shown in a log line.
  std::string motivo() const;

 private:
  void restaurar();

  bool activo_ = false;
  int error_ = 0;
  uid_t uid_ = 0;
  gid_t grupoAntes_ = 0;
  std::vector<gid_t> gruposAntes_;
};

// The user whose rights this thread's file operations get now.
uid_t usuarioDeLosArchivos();

// A folder held open, so that what is done on names inside it stays there whatever becomes of the
// path that led to it.
class CarpetaAbierta {
 public:
  explicit CarpetaAbierta(const std::string& ruta);
  ~CarpetaAbierta();
  CarpetaAbierta(const CarpetaAbierta&) = delete;
  CarpetaAbierta& operator=(const CarpetaAbierta&) = delete;
  int fd() const { return fd_; }
  // 0, or the errno of the open that failed.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Creates `ruta` and its missing parents with `modo`, with DerechosDelDueno. 0 or the errno of the
// failure.
int crearCarpetas(const std::string& ruta, mode_t modo);

// Replaces the file `ruta` with `contenido` so that any reader, even after a crash at any point,
// finds the old file or the new one whole: a new temporary file beside it (".<name>.tmp-…"),
// written, flushed to disk and renamed over `ruta`, then the folder flushed; with
// DerechosDelDueno. The new file keeps the owner, group and mode of the one it replaces as far as
// the kernel lets the writer give them; a first one gets `modo`. On failure the old file is
// untouched and the temporary file removed. 0 or the errno of the failure. `ruta` must not be a
// symbolic link (seguirEnlaces): the rename would replace the link itself.
int escribirArchivoAtomico(const std::string& ruta, std::string_view contenido, mode_t modo);

}  // namespace tramola::posix
