// The settings file may be edited by hand: whatever it holds, the store starts (setting aside
// what it cannot read), answers readings and saves a change.
//
// The files live in /dev/shm when there is one: on a memory file system the flushes of every save
// cost next to nothing, and the target runs thousands of times a second.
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

// One folder for the whole run, removed when the fuzzer ends (it ends through exit()).
class CarpetaDeLaCorrida {
 public:
  CarpetaDeLaCorrida() {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string plantilla = base + "/tramola-fuzz-XXXXXX";
    if (::mkdtemp(plantilla.data()) == nullptr) std::abort();
    ruta_ = plantilla;
  }
  ~CarpetaDeLaCorrida() {
    std::error_code ec;
    std::filesystem::remove_all(ruta_, ec);
  }
  const std::filesystem::path& ruta() const { return ruta_; }

 private:
  std::filesystem::path ruta_;
};

const std::filesystem::path& carpeta() {
  static const CarpetaDeLaCorrida c;
  return c.ruta();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  auto ruta = carpeta() / "com.quorvane.Tramola.json";
  {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(datos), static_cast<std::streamsize>(n));
  }
  {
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
  }
  // Nothing of this input is left for the next one: a file set aside would pile up.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(carpeta(), ec)) {
    std::filesystem::remove_all(e.path(), ec);
  }
  return 0;
}
