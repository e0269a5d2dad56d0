/*
 * Keeps the program's login item as a desktop entry in the user's autostart folder: tells whether
 * it exists, writes it, brings it up to date and removes it. The command to start comes from a
 * path given at construction, else from the installed application entry, else from the running
 * executable. A path goes through argumentoExec once, while a value read from another entry is
 * already escaped and is copied as it stands. The file on disk is the state, and it is looked at
 * again on each call.
 */
#include "backends/posix/servicios_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
    // readlink cuts a long path short without telling and adds no terminator, so a result that
    // fills the buffer may be incomplete: the size is doubled, 256 to 512 and so on, until a byte
    // is left over.
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

// The Exec value of the main group of the desktop entry at `ruta`; none when it cannot be read or
// has none.
std::optional<std::string> execDeEntrada(const std::string& ruta) {
  std::ifstream in(ruta);
  if (!in) return std::nullopt;
  bool principal = false;
  std::string linea;
  // Bounded: a desktop entry is a few lines; anything larger is not one.
  for (int n = 0; n < 1000 && std::getline(in, linea); ++n) {
    if (linea.starts_with("[")) {
      // Any other group header turns this off again, so the Exec of a group such as [Desktop
      // Action new] is passed over.
      principal = linea == "[Desktop Entry]";
    } else if (principal && linea.starts_with("Exec=") && linea.size() > 5) {
      return linea.substr(5);
    }
  }
  return std::nullopt;
}

// The login item with `exec` as its command, exactly as registering writes it.
std::string textoEntradaArranque(const std::string& exec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tramola\n"
         "Exec=" +
         exec +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> leerTexto(const std::string& ruta) {
  std::ifstream in(ruta, std::ios::binary);
  if (!in) return std::nullopt;
  std::string texto;
  char buf[4096];
  // Bounded: an entry of ours is a few lines.
  while (texto.size() < 64 * 1024 && in.read(buf, sizeof buf).gcount() > 0) {
    texto.append(buf, static_cast<std::size_t>(in.gcount()));
  }
  return texto;
}

}  // namespace

std::optional<std::string> execEntradaInstalada() {
  std::vector<std::string> carpetas;
  const char* propia = std::getenv("XDG_DATA_HOME");
  carpetas.push_back(propia && *propia == '/' ? propia
                                              : carpetaPersonalDelUsuario() + "/.local/share");
  const char* sistema = std::getenv("XDG_DATA_DIRS");
  std::string lista = sistema && *sistema ? sistema : "/usr/local/share:/usr/share";
  // The last folder has no colon after it and is taken up to the end of the list. "/a::/b" gives
  // "/a" and "/b": the empty piece is skipped, as a relative one would be.
  for (std::size_t i = 0; i <= lista.size();) {
    auto fin = lista.find(':', i);
    if (fin == std::string::npos) fin = lista.size();
    if (fin > i && lista[i] == '/') carpetas.push_back(lista.substr(i, fin - i));
    i = fin + 1;
  }
  for (const auto& c : carpetas) {
    // An entry without a usable Exec does not end the search; the next folder is tried, in order
    // of precedence.
    if (auto exec = execDeEntrada(c + "/applications/tramola.desktop")) return exec;
  }
  return std::nullopt;
}

std::string rutaEntradaArranque() {
  return carpetaConfiguracion() + "/autostart/tramola.desktop";
}

// Works in two passes whose order matters, since the second escapes the backslashes the first
// added. The path /opt/a $b becomes "/opt/a \$b" with its quotes, then "/opt/a \\$b". A reader
// undoes them in the reverse order.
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
  // stat follows links, so a link that leads nowhere counts as not registered, as does any other
  // failure.
  return ::stat(rutaEntradaArranque().c_str(), &st) == 0 ? EstadoServicio::habilitado
                                                         : EstadoServicio::noRegistrado;
}

std::optional<Error> ServiciosPosix::registrarArranque() {
  std::optional<std::string> exec;
  if (ejecutable_) {
    // Only a raw path is escaped here: the Exec of the installed entry already is, and a second
    // pass would double its backslashes and percent signs.
    exec = argumentoExec(*ejecutable_);
  } else if (!(exec = execEntradaInstalada())) {
    int error = 0;
    auto propio = ejecutableEnCurso(error);
    if (!propio) return Error{std::strerror(error)};
    exec = argumentoExec(*propio);
  }
  auto ruta = rutaEntradaArranque();
  if (int e = crearCarpetas(carpetaDe(ruta), 0700)) return Error{std::strerror(e)};
  if (int e = escribirArchivoAtomico(ruta, textoEntradaArranque(*exec), 0644)) {
    return Error{std::strerror(e)};
  }
  return std::nullopt;
}

std::optional<std::string> ServiciosPosix::renovarArranque() {
  auto ruta = rutaEntradaArranque();
  auto texto = leerTexto(ruta);
  if (!texto) return std::nullopt;
  auto viejo = execDeEntrada(ruta);
  // Only an entry that is exactly what registering wrote: one the user changed stays as it is.
  if (!viejo || *texto != textoEntradaArranque(*viejo)) return std::nullopt;
  auto instalado = execEntradaInstalada();
  if (!instalado || *instalado == *viejo) return std::nullopt;
  if (int e = escribirArchivoAtomico(ruta, textoEntradaArranque(*instalado), 0644)) {
    return "Tramola: el inicio de sesión arranca " + *viejo + " y no la copia instalada (" +
           *instalado + "): no se pudo reescribir " + ruta + ": " + std::strerror(e);
  }
  return "Tramola: el inicio de sesión arrancaba " + *viejo +
         "; ahora arranca la copia instalada (" + *instalado + ")";
}

std::optional<Error> ServiciosPosix::desregistrarArranque() {
  // An entry that is already gone counts as removed, so calling this twice succeeds.
  if (::unlink(rutaEntradaArranque().c_str()) != 0 && errno != ENOENT) {
    return Error{std::strerror(errno)};
  }
  return std::nullopt;
}

}  // namespace tramola::posix
