/*
 * Finds the running copies of the application by walking the process table. For each numeric
 * folder owned by this user, aplicaciones() resolves the executable link and reads the command
 * line, and identificadorDeProceso decides from both whether it counts. Processes may end at any
 * moment during the walk, so a failed lookup skips that process instead of ending the search. The
 * remaining methods answer about this process and its build.
 */
#include "backends/posix/instancia_posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#ifndef TRAMOLA_VERSION
#define TRAMOLA_VERSION ""
#endif

namespace tramola::posix {
namespace {

constexpr std::string_view kBorrado = " (deleted)";

std::optional<std::string> destinoEnlace(const std::string& ruta) {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(ruta.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    // readlink neither terminates the text nor reports truncation. A result that fills the buffer
    // may be cut, so it is retried at double the size: 256, 512, up to 65536.
    if (static_cast<std::size_t>(n) < buf.size()) return buf.substr(0, n);
    if (buf.size() >= 65536) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

// The arguments after the program name, from the NUL-separated command line; a few are enough.
std::vector<std::string> argumentos(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::string linea;
  char buf[4096];
  f.read(buf, sizeof buf);
  linea.assign(buf, static_cast<std::size_t>(f.gcount()));
  std::vector<std::string> r;
  std::size_t inicio = 0;
  // Only text closed by a NUL becomes an argument, so one cut off at 4096 bytes is dropped.
  // "tramola\0ajustes\0" leaves just "ajustes".
  for (std::size_t i = 0; i < linea.size(); ++i) {
    if (linea[i] != '\0') continue;
    r.push_back(linea.substr(inicio, i - inicio));
    inicio = i + 1;
  }
  if (!r.empty()) r.erase(r.begin());
  return r;
}

bool esNumero(const char* s) {
  if (!*s) return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> identificadorDeProceso(std::string_view ejecutable,
                                                  const std::vector<std::string>& argumentos) {
  // The suffix goes before the name is taken: "/usr/bin/tramola (deleted)" must compare as
  // "tramola".
  if (ejecutable.ends_with(kBorrado)) ejecutable.remove_suffix(kBorrado.size());
  auto barra = ejecutable.rfind('/');
  std::string_view nombre =
      barra == std::string_view::npos ? ejecutable : ejecutable.substr(barra + 1);
  std::optional<std::string> id;
  if (nombre == "tramola" || nombre == kIdentificadorApp) id = kIdentificadorApp;
  if (nombre == kIdentificadorAnterior) id = kIdentificadorAnterior;
  if (!id) return std::nullopt;
  if (!argumentos.empty() && argumentos[0] != "escritorio" && argumentos[0] != "ajustes") {
    return std::nullopt;
  }
  return id;
}

std::int32_t InstanciaPosix::pid() const {
  return static_cast<std::int32_t>(::getpid());
}

std::vector<AppEnEjecucion> InstanciaPosix::aplicaciones() const {
  std::vector<AppEnEjecucion> r;
  DIR* d = ::opendir(proc_.c_str());
  if (!d) return r;
  uid_t yo = ::getuid();
  while (dirent* e = ::readdir(d)) {
    if (!esNumero(e->d_name)) continue;
    std::string carpeta = proc_ + "/" + e->d_name;
    struct stat st {};
    // Another user's copy is not in this user's way.
    if (::stat(carpeta.c_str(), &st) != 0 || st.st_uid != yo) continue;
    auto exe = destinoEnlace(carpeta + "/exe");
    if (!exe) continue;  // gone meanwhile, or a kernel thread
    auto id = identificadorDeProceso(*exe, argumentos(carpeta + "/cmdline"));
    if (!id) continue;
    // This process is not filtered out, so it can appear in its own list; pid() tells it apart.
    r.push_back(AppEnEjecucion{static_cast<std::int32_t>(std::atoi(e->d_name)), *id, "Tramola",
                               PoliticaActivacion::accesorio});
  }
  ::closedir(d);
  return r;
}

std::optional<std::string> InstanciaPosix::versionCorta() const {
  std::string v = TRAMOLA_VERSION;
  if (v.empty()) return std::nullopt;
  return v;
}

bool InstanciaPosix::hayVariableEntorno(std::string_view nombre) const {
  // The copy supplies the terminating NUL that a string_view lacks. A variable set to an empty
  // value still counts as present.
  return std::getenv(std::string(nombre).c_str()) != nullptr;
}

}  // namespace tramola::posix
