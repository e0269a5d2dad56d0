// The file system, and the file actions: the last-download copy and opening a shortcut's
// destination. Their pasteboard writes and bubbles are lines of the fixed core.

#include <chrono>
#include <set>

#include "escenario/extension.h"
#include "files/atajos_archivos.h"
#include "files/copia_descarga.h"

namespace tramola::escenario {
namespace {

// Counted in bytes, so a path with accented letters reaches it with fewer than 4096 characters. It
// applies to the text as written, before a trailing "/" is dropped.
constexpr std::size_t kLargoMaximoRuta = 4096;

// An absolute path without empty, "." or ".." components; a trailing "/" is dropped.
std::string rutaAbsoluta(const json& j, const std::string& donde) {
  std::string r = cadena(j, donde);
  auto mala = [&](const char* por) { rechazar(donde + ": " + por); };
  if (r.size() > kLargoMaximoRuta) mala("ruta de más de 4096 bytes");
  // The empty test comes first because front() must not be called on an empty string.
  if (r.empty() || r.front() != '/') mala("se esperaba una ruta absoluta");
  if (r.find('\0') != std::string::npos) mala("la ruta tiene un carácter nulo");
  r = std::string(sinBarraFinal(r));
  // Walks the components after the leading "/". In "/a//b" it takes "a" at 1, then at 3 finds the
  // next "/" immediately, and the empty component is refused. For the last component find()
  // returns npos, which min() turns into the end of the text. The root "/" has no components and
  // passes.
  for (std::size_t i = 1; i < r.size();) {
    auto fin = std::min(r.find('/', i), r.size());
    auto c = std::string_view(r).substr(i, fin - i);
    if (c.empty() || c == "." || c == "..")
      mala("la ruta tiene un componente vacío, \".\" o \"..\"");
    i = fin + 1;
  }
  return r;
}

// "2026-03-01T10:05:00Z", optionally with a fraction of a second, as nanoseconds since 1970.
std::int64_t fecha(const json& j, const std::string& donde) {
  std::string s = cadena(j, donde);
  auto mala = [&] {
    rechazar(donde + ": se esperaba una fecha UTC como \"2026-03-01T10:05:00Z\", años 1900 a 2199");
  };
  // Reads exactly `n` digits from position `desde`. Signs and spaces are refused, and the length
  // is checked before any character is touched.
  auto digitos = [&](std::size_t desde, std::size_t n) {
    if (desde + n > s.size()) mala();
    int v = 0;
    for (std::size_t i = desde; i < desde + n; ++i) {
      if (s[i] < '0' || s[i] > '9') mala();
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  // The length test must stay first: it is what makes the fixed positions after it valid to index.
  if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
      s.back() != 'Z') {
    mala();
  }
  using namespace std::chrono;
  year_month_day dia{year{digitos(0, 4)}, month{static_cast<unsigned>(digitos(5, 2))},
                     day{static_cast<unsigned>(digitos(8, 2))}};
  int h = digitos(11, 2), m = digitos(14, 2), seg = digitos(17, 2);
  // ok() refuses days that the calendar lacks, such as February 30. The year limits also keep the
  // nanosecond count within 64 signed bits, and a leap second written as 60 is refused.
  if (!dia.ok() || dia.year() < year{1900} || dia.year() > year{2199} || h > 23 || m > 59 ||
      seg > 59) {
    mala();
  }
  std::int64_t ns = 0;
  if (s.size() > 20) {
    // With "2026-03-01T10:05:00.25Z" the size is 23, so there are 2 digits; 25 is then multiplied
    // by ten seven times, giving 250000000 ns. A dot without digits gives 0 and is refused, and
    // nine digits still fit in an int.
    std::size_t fraccion = s.size() - 21;  // the digits between "SS." and "Z"
    if (s[19] != '.' || fraccion == 0 || fraccion > 9) mala();
    ns = digitos(20, fraccion);
    for (std::size_t i = fraccion; i < 9; ++i) ns *= 10;
  }
  // The LL suffix makes the sum 64 bits wide. One second past midnight on 1970-01-02 gives 86401;
  // dates before 1970 come out negative.
  auto segundos = sys_days{dia}.time_since_epoch().count() * 86400LL + h * 3600 + m * 60 + seg;
  return segundos * 1'000'000'000 + ns;
}

sim::EntradaSim entrada(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"ruta", "tipo", "creado", "agregado", "oculto"}, donde);
  if (!v.contains("ruta")) rechazar(donde + ": falta \"ruta\"");
  sim::EntradaSim e;
  e.ruta = rutaAbsoluta(v["ruta"], donde + ".ruta");
  // rutaAbsoluta accepts "/", which is valid for `home`, so the root has to be refused here.
  if (e.ruta == "/") rechazar(donde + ".ruta: la raíz no es una entrada");
  if (v.contains("tipo")) {
    const auto& t = v["tipo"];
    // Any value that is not one of the two words is refused, whatever its type, so the comparison
    // below can take "not carpeta" to mean a file.
    if (t != "archivo" && t != "carpeta")
      rechazar(donde + ".tipo: se esperaba \"archivo\" o \"carpeta\"");
    e.carpeta = t == "carpeta";
  }
  if (v.contains("creado")) e.creado = fecha(v["creado"], donde + ".creado");
  if (v.contains("agregado")) e.agregado = fecha(v["agregado"], donde + ".agregado");
  if (v.contains("oculto")) e.oculto = booleano(v["oculto"], donde + ".oculto");
  return e;
}

// Refuses `ruta` when it lies inside one of `archivos` (plain files), or is one of them unless
// `propia`.
void fueraDeArchivos(const std::string& ruta, bool propia,
                     const std::set<std::string, std::less<>>& archivos, const std::string& donde) {
  // Climbs from the path to its ancestors by cutting at each "/". For "/a/b/c" with `propia`, it
  // looks up "/a/b" and then "/a", and stops when the cut reaches 0. Without `propia` it begins
  // with the full path.
  auto fin = propia ? ruta.rfind('/') : ruta.size();
  for (; fin != std::string::npos && fin > 0; fin = ruta.rfind('/', fin - 1)) {
    auto archivo = std::string_view(ruta).substr(0, fin);
    if (archivos.count(archivo)) {
      if (archivo.size() == ruta.size()) rechazar(donde + ": " + ruta + " es un archivo");
      rechazar(donde + ": " + ruta + " estaría dentro del archivo " + std::string(archivo));
    }
  }
}

void leerArchivos(sim::Escritorio& e, const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"home", "descargas", "entradas", "sinPermiso"}, donde);
  sim::ArchivosSim& a = e.archivos;
  if (v.contains("home")) a.home = rutaAbsoluta(v["home"], donde + ".home");
  if (v.contains("descargas")) {
    const auto& d = v["descargas"];
    // An explicit null removes the downloads folder, whereas leaving the key out keeps the
    // desktop's default.
    if (d.is_null()) {
      a.descargas.reset();
    } else {
      a.descargas = rutaAbsoluta(d, donde + ".descargas");
    }
  }
  std::set<std::string, std::less<>> rutas, archivos;
  if (v.contains("entradas")) {
    const auto& lista = v["entradas"];
    if (!lista.is_array()) rechazar(donde + ".entradas: se esperaba una lista");
    for (std::size_t i = 0; i < lista.size(); ++i) {
      auto x = entrada(lista[i], indice(donde + ".entradas", i));
      // Trailing slashes are already gone, so "/a" and "/a/" count as the same path.
      if (!rutas.insert(x.ruta).second)
        rechazar(indice(donde + ".entradas", i) + ".ruta: repetida");
      // Has to come before the move below, which empties `x.ruta`.
      if (!x.carpeta) archivos.insert(x.ruta);
      a.entradas.push_back(std::move(x));
    }
    // A second pass, because a file may be listed after an entry that claims to be inside it. Each
    // entry skips its own path, since plain files are themselves in `archivos`.
    for (std::size_t i = 0; i < a.entradas.size(); ++i) {
      fueraDeArchivos(a.entradas[i].ruta, true, archivos, indice(donde + ".entradas", i));
    }
  }
  // Checked even when `home` was not given, as the entries could turn the default home, or a
  // folder above it, into a plain file.
  fueraDeArchivos(a.home, false, archivos, donde + ".home");
  if (a.descargas) fueraDeArchivos(*a.descargas, false, archivos, donde + ".descargas");
  if (v.contains("sinPermiso")) {
    const auto& lista = v["sinPermiso"];
    if (!lista.is_array()) rechazar(donde + ".sinPermiso: se esperaba una lista de rutas");
    for (std::size_t i = 0; i < lista.size(); ++i) {
      // These paths are checked only for their form; they need not appear among the entries.
      a.sinPermiso.push_back(rutaAbsoluta(lista[i], indice(donde + ".sinPermiso", i)));
    }
  }
}

}  // namespace

Extension extensionArchivos() {
  Extension x;
  x.secciones["archivos"] = leerArchivos;
  return x;
}

}  // namespace tramola::escenario
