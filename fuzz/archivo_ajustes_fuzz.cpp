// The settings file may be edited by hand: whatever it holds, the store starts (setting aside
// what it cannot read) and answers readings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/posix/almacen_archivo.h"
#include "backends/posix/notificaciones_posix.h"
#include "platform/registro_sistema.h"

namespace {

class RegistroMudo final : public tramola::RegistroSistema {
 public:
  void escribir(std::string_view) override {}
};

const std::filesystem::path& carpeta() {
  static const std::filesystem::path c = [] {
    char plantilla[] = "/tmp/tramola-fuzz-XXXXXX";
    return std::filesystem::path(mkdtemp(plantilla));
  }();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::filesystem::remove_all(carpeta());
  std::filesystem::create_directories(carpeta());
  auto ruta = carpeta() / "com.quorvane.Tramola.json";
  {
    std::ofstream f(ruta, std::ios::binary);
    f.write(reinterpret_cast<const char*>(datos), static_cast<std::streamsize>(n));
  }
  tramola::posix::NotificacionesPosix notificaciones;
  RegistroMudo registro;
  tramola::posix::AlmacenArchivo almacen(ruta.string(), notificaciones, registro);
  for (const auto& [clave, valor] : almacen.guardados()) {
    (void)almacen.booleano(clave);
    (void)almacen.entero(clave);
    (void)almacen.doble(clave);
    (void)almacen.texto(clave);
  }
  almacen.escribir("gestoBrillo", false);
  return 0;
}
