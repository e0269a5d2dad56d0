#include "backends/posix/servicios_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "backends/posix/archivo_atomico.h"
#include "backends/posix/rutas_xdg.h"

namespace tramola::posix {
namespace {

std::optional<std::string> ejecutableEnCurso(int& error) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      error = errno;
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

std::string rutaEntradaArranque() {
  return carpetaConfiguracion() + "/autostart/tramola.desktop";
}

std::string argumentoExec(std::string_view ruta) {
  constexpr std::string_view kReservados = " \t\n\"'\\><~|&;$*?#()`";
  bool citar = ruta.find_first_of(kReservados) != std::string_view::npos;
  // First the Exec key's own quoting rules...
  std::string arg;
  if (citar) arg += '"';
  for (char c : ruta) {
    if (citar && (c == '"' || c == '`' || c == '$' || c == '\\')) arg += '\\';
    if (c == '%') arg += '%';
    arg += c;
  }
  if (citar) arg += '"';
  // ...then the escapes of any string value of a desktop entry.
  std::string valor;
  for (char c : arg) {
    switch (c) {
      case '\\':
        valor += "\\\\";
        break;
      case '\n':
        valor += "\\n";
        break;
      case '\t':
        valor += "\\t";
        break;
      case '\r':
        valor += "\\r";
        break;
      default:
        valor += c;
    }
  }
  return valor;
}

EstadoServicio ServiciosPosix::estadoArranque() {
  struct stat st {};
  return ::stat(rutaEntradaArranque().c_str(), &st) == 0 ? EstadoServicio::habilitado
                                                         : EstadoServicio::noRegistrado;
}

std::optional<Error> ServiciosPosix::registrarArranque() {
  int error = 0;
  auto ejecutable = ejecutable_ ? ejecutable_ : ejecutableEnCurso(error);
  if (!ejecutable) return Error{std::strerror(error)};
  auto ruta = rutaEntradaArranque();
  if (int e = crearCarpetas(carpetaDe(ruta), 0700)) return Error{std::strerror(e)};
  std::string entrada =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Tramola\n"
      "Exec=" +
      argumentoExec(*ejecutable) +
      "\n"
      "X-GNOME-Autostart-enabled=true\n";
  if (int e = escribirArchivoAtomico(ruta, entrada, 0644)) return Error{std::strerror(e)};
  return std::nullopt;
}

std::optional<Error> ServiciosPosix::desregistrarArranque() {
  if (::unlink(rutaEntradaArranque().c_str()) != 0 && errno != ENOENT) {
    return Error{std::strerror(errno)};
  }
  return std::nullopt;
}

}  // namespace tramola::posix
