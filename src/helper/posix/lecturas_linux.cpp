/*
 * Reads the lid, the power source and the battery charge from small text files that the kernel
 * exposes. Each reading lists a folder with entradas() and takes single values through
 * primeraLinea() or entero(). A file that cannot be read gives an empty value, which the callers
 * skip or replace by a default, so no reading reports an error. Nothing is kept between calls.
 */
#include "helper/posix/lecturas_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "lid/protocolo_zevadizi.h"

namespace tramola::posix {
namespace {

namespace fs = std::filesystem;

// The first line of a small file, without its line feed; none when it cannot be read.
std::optional<std::string> primeraLinea(const fs::path& ruta) {
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  char buf[256];
  ssize_t n;
  do {
    // One successful read is enough for these files; anything past 256 bytes is ignored. An empty
    // file gives an empty string, not a missing value.
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return std::nullopt;
  std::string s(buf, static_cast<std::size_t>(n));
  s = s.substr(0, s.find('\n'));
  return s;
}

std::optional<std::int64_t> entero(const fs::path& ruta) {
  auto s = primeraLinea(ruta);
  if (!s) return std::nullopt;
  return enteroDecimal(*s);
}

// The entries of `carpeta`, in name order; empty when it cannot be listed.
std::vector<fs::path> entradas(const std::string& carpeta) {
  std::vector<fs::path> r;
  std::error_code ec;
  // The error_code overloads keep a missing folder from throwing; an error midway ends the listing
  // with the entries found so far.
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    r.push_back(it->path());
  }
  std::sort(r.begin(), r.end());
  return r;
}

// "/proc/acpi/button/lid/LID0/state" reads "state:      closed".
bool tapaCerrada(const fs::path& lid) {
  auto s = primeraLinea(lid / "state");
  if (!s || !s->starts_with("state:")) return false;
  // Drops the six characters of "state:" and then the padding, leaving "closed" for an exact
  // comparison. The view points into `s`, which must outlive it.
  std::string_view resto = std::string_view(*s).substr(6);
  while (!resto.empty() && (resto.front() == ' ' || resto.front() == '\t')) resto.remove_prefix(1);
  return resto == "closed";
}

std::optional<std::int64_t> carga(const fs::path& bateria) {
  if (auto c = entero(bateria / "capacity")) return std::clamp<std::int64_t>(*c, 0, 100);
  for (auto [ahora, lleno] :
       {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
    auto a = entero(bateria / ahora);
    auto l = entero(bateria / lleno);
    // Used only without a readable `capacity`. The bounds rule out division by zero and results
    // outside 0 to 100; the division rounds down, so 30 of 45 gives 3000 / 45 = 66. A pair that
    // fails them gives way to the next.
    if (a && l && *l >= 1 && *a >= 0 && *a <= *l) return *a * 100 / *l;
  }
  return std::nullopt;
}

}  // namespace

bool LecturasLinux::leerTapaCerrada() {
  auto lids = entradas(raices_.tapas);
  // With no lid listed this is false: a machine without a lid counts as open.
  return std::any_of(lids.begin(), lids.end(), tapaCerrada);
}

Energia LecturasLinux::leerEnergia() {
  Energia e;
  bool hayExterna = false;
  bool externaEnLinea = false;
  bool descargando = false;
  for (const auto& fuente : entradas(raices_.fuentes)) {
    if (primeraLinea(fuente / "scope") == "Device") continue;
    auto tipo = primeraLinea(fuente / "type");
    if (!tipo) continue;
    if (*tipo == "Battery") {
      // Only an explicit 0 excludes the battery; one without a `present` file still counts.
      if (entero(fuente / "present") == 0) continue;
      if (primeraLinea(fuente / "status") == "Discharging") descargando = true;
      if (auto c = carga(fuente)) e.bateria = *c;
    } else if (auto enLinea = entero(fuente / "online")) {
      hayExterna = true;
      externaEnLinea = externaEnLinea || *enLinea == 1;
    }
  }
  // An external supply that is offline means unplugged whatever the batteries say. With no
  // supplies listed at all, nothing is discharging and the machine counts as plugged in.
  e.enchufada = hayExterna ? externaEnLinea : !descargando;
  return e;
}

}  // namespace tramola::posix
