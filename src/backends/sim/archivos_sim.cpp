#include "backends/sim/archivos_sim.h"

#include <algorithm>
#include <map>

namespace tramola::sim {
namespace {

// Whether `ruta` lies inside `carpeta` (both without a trailing "/"), at any depth.
bool dentroDe(std::string_view ruta, std::string_view carpeta) {
  if (carpeta == "/") return ruta.size() > 1 && ruta.front() == '/';
  return ruta.size() > carpeta.size() + 1 && ruta.starts_with(carpeta) &&
         ruta[carpeta.size()] == '/';
}

// What follows `carpeta` and its "/" in `ruta`, which lies inside it.
std::string_view resto(std::string_view ruta, std::string_view carpeta) {
  return ruta.substr(carpeta == "/" ? 1 : carpeta.size() + 1);
}

// The name of the child of `carpeta` on the way to `ruta`, which lies inside it.
std::string_view hijoHacia(std::string_view ruta, std::string_view carpeta) {
  auto r = resto(ruta, carpeta);
  return r.substr(0, r.find('/'));
}

}  // namespace

bool ArchivosSim::esCarpeta(std::string_view ruta) const {
  ruta = sinBarraFinal(ruta);
  if (ruta == sinBarraFinal(home) || (descargas && ruta == sinBarraFinal(*descargas))) return true;
  return std::any_of(entradas.begin(), entradas.end(), [&](const EntradaSim& e) {
    return (e.carpeta && e.ruta == ruta) || dentroDe(e.ruta, ruta);
  });
}

TipoEntrada ArchivosSim::tipoDe(const std::string& ruta) const {
  auto r = sinBarraFinal(ruta);
  if (esCarpeta(r)) return TipoEntrada::carpeta;
  bool archivo = std::any_of(entradas.begin(), entradas.end(),
                             [&](const EntradaSim& e) { return e.ruta == r; });
  return archivo ? TipoEntrada::archivo : TipoEntrada::ninguna;
}

std::string ArchivosSim::nombreVisible(const std::string& ruta) const {
  return std::string(ultimoComponente(ruta));
}

ListadoCarpeta ArchivosSim::listarCarpeta(const std::string& carpeta, bool saltarOcultos) const {
  auto c = sinBarraFinal(carpeta);
  ListadoCarpeta l;
  if (std::any_of(sinPermiso.begin(), sinPermiso.end(),
                  [&](const std::string& s) { return sinBarraFinal(s) == c; })) {
    l.error = ErrorListado::sinPermiso;
    return l;
  }
  if (!esCarpeta(c)) {
    l.error = ErrorListado::noEncontrada;
    return l;
  }
  // A child's own entry, wherever it is in the list, gives its kind and dates.
  std::map<std::string_view, const EntradaSim*> propias;
  for (const auto& e : entradas) {
    if (dentroDe(e.ruta, c) && resto(e.ruta, c).find('/') == std::string_view::npos) {
      propias.emplace(resto(e.ruta, c), &e);
    }
  }
  std::map<std::string_view, bool> vistos;
  for (const auto& e : entradas) {
    if (!dentroDe(e.ruta, c)) continue;
    auto nombre = hijoHacia(e.ruta, c);
    if (!vistos.emplace(nombre, true).second) continue;
    EntradaCarpeta x;
    x.nombre = std::string(nombre);
    auto propia = propias.find(nombre);
    if (propia != propias.end()) {
      const EntradaSim& p = *propia->second;
      x.regular = !p.carpeta;
      x.oculto = p.oculto;
      x.creado = p.creado;
      x.agregado = p.agregado;
    }
    x.oculto = x.oculto || nombre.starts_with('.');
    if (saltarOcultos && x.oculto) continue;
    l.entradas.push_back(std::move(x));
  }
  return l;
}

}  // namespace tramola::sim
