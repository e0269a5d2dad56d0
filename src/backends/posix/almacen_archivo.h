#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json/valor_json.h"
#include "platform/almacen_preferencias.h"
#include "platform/notificaciones.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"

namespace tramola::posix {

class BuclePosix;
class DerechosDelDueno;
struct LecturaAjustes;

inline constexpr std::string_view kNombreArchivoAjustes = "com.quorvane.Tramola.json";
inline constexpr std::size_t kTamanoMaximoAjustes = 8 * 1024 * 1024;
// A key's value sits at level 1 of the file: what it holds may nest this many levels more.
inline constexpr int kProfundidadMaximaValorAjuste = kProfundidadMaximaJson - 1;

// "$XDG_CONFIG_HOME/tramola/com.quorvane.Tramola.json", or under "$HOME/.config" when that
// variable is unset or empty. The application and `tramola defaults` both use this.
std::string rutaArchivoAjustes();

// The settings store kept as one JSON object in a file (docs/settings-file.md). The user layer is
// the file; the registration layer lives in memory only. Every change takes an exclusive lock
// beside the file, re-reads it, applies just that change and replaces the file atomically, so
// edits of other processes are kept. A symbolic link at the file's place is kept: the file it leads
// to is the one read and replaced. Keys and texts that are not valid UTF-8 are refused. Run as root
// on a user's settings, every file operation has that user's rights (DerechosDelDueno). Main
// thread only.
class AlmacenArchivo final : public AlmacenPreferencias {
 public:
  AlmacenArchivo(CentroNotificaciones& notificaciones, RegistroSistema& registro);
  AlmacenArchivo(std::string ruta, CentroNotificaciones& notificaciones, RegistroSistema& registro);
  ~AlmacenArchivo() override;
  AlmacenArchivo(const AlmacenArchivo&) = delete;
  AlmacenArchivo& operator=(const AlmacenArchivo&) = delete;

  void registrarValoresPorOmision(const Diccionario& valores) override;
  std::optional<Valor> objeto(std::string_view clave) const override;
  void escribir(std::string_view clave, const Valor& valor) override;
  void borrar(std::string_view clave) override;

  // Follows the file on `bucle`: a change made by another process replaces the user layer and
  // posts ajustesCambiados on the loop's thread. Until this store is destroyed; a second call
  // does nothing.
  void vigilar(BuclePosix& bucle);

  const std::string& ruta() const { return ruta_; }
  // The user layer alone: what the file holds as far as this process knows.
  const Diccionario& guardados() const { return capas_.usuario; }
  // Whether the last escribir or borrar reached the disk (it is kept in memory either way).
  bool ultimoGuardadoCorrecto() const { return ultimoGuardadoCorrecto_; }

 private:
  // `conocida`: the fingerprint of the bytes the user layer was last known to match; when the
  // file still has them, it is not read into values again.
  LecturaAjustes leerDisco(std::optional<std::size_t> conocida = std::nullopt) const;
  // When an unreadable file is met: what this store does next depends on it.
  enum class Momento { arranque, guardado, recarga };
  LecturaAjustes leerOApartar(Momento momento, std::optional<std::size_t> conocida = std::nullopt);
  void registrarIlegible(Momento momento, const std::string& motivo, const std::string& aparte,
                         const std::string& porQueNo);
  // Logs why the files cannot be reached with the owner's rights, when they cannot.
  bool sinDerechos(const DerechosDelDueno& derechos);
  void cambiar(std::string_view clave, const std::optional<Valor>& valor);
  bool guardar(std::string_view clave, const std::optional<Valor>& valor);
  std::string reemplazar(std::string_view texto);
  void recargar();
  void alCambiarCarpeta();
  void vigilarCarpeta();
  void vigilarDestino();

  std::string ruta_;
  std::string carpeta_;
  std::string nombre_;
  std::string rutaCerrojo_;
  CentroNotificaciones& notificaciones_;
  RegistroSistema& registro_;
  CapasPreferencias capas_;
  // Changes that did not reach the disk yet (a failed save); applied again on every later save
  // and reload until one succeeds, so a transient failure loses nothing.
  std::map<std::string, std::optional<Valor>, std::less<>> pendientes_;
  // A fingerprint of the file's bytes while the user layer is exactly what the file holds.
  std::optional<std::size_t> huella_;
  bool ultimoGuardadoCorrecto_ = true;

  int inotify_ = -1;
  int vigilancia_ = -1;
  // When the file is a link into another folder, that folder is watched too, for the name the
  // link leads to.
  int vigilanciaDestino_ = -1;
  std::string carpetaDestino_;
  std::string nombreDestino_;
  Suscripcion suscripcion_;
};

}  // namespace tramola::posix
