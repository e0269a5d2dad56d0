#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/almacen_preferencias.h"
#include "platform/notificaciones.h"
#include "platform/registro_sistema.h"
#include "platform/suscripcion.h"

namespace tramola::posix {

class BuclePosix;
struct LecturaAjustes;

inline constexpr std::string_view kNombreArchivoAjustes = "com.quorvane.Tramola.json";
inline constexpr std::size_t kTamanoMaximoAjustes = 8 * 1024 * 1024;

// "$XDG_CONFIG_HOME/tramola/com.quorvane.Tramola.json", or under "$HOME/.config" when that
// variable is unset or empty. The application and `tramola defaults` both use this.
std::string rutaArchivoAjustes();

// The settings store kept as one JSON object in a file (docs/settings-file.md). The user layer is
// the file; the registration layer lives in memory only. Every change takes an exclusive lock
// beside the file, re-reads it, applies just that change and replaces the file atomically, so
// edits of other processes are kept. Main thread only.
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
  LecturaAjustes leerDisco() const;
  LecturaAjustes leerOApartar();
  bool guardar(std::string_view clave, const std::optional<Valor>& valor);
  void recargar();
  void alCambiarCarpeta();
  void vigilarCarpeta();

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
  bool ultimoGuardadoCorrecto_ = true;

  int inotify_ = -1;
  int vigilancia_ = -1;
  Suscripcion suscripcion_;
};

}  // namespace tramola::posix
