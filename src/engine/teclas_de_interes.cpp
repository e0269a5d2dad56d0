#include "engine/teclas_de_interes.h"

#include <algorithm>
#include <array>

#include "engine/teclas.h"

namespace tramola {
namespace {

using namespace tecla;
namespace tm = tecla_multimedia;

struct FilaF {
  std::int64_t funcion;
  std::array<std::int64_t, 2> especiales;  // -1: none
  std::int64_t multimedia;                 // -1: none
};

// The rows as the key dispatch recognises them.
constexpr std::array<FilaF, 12> kFilas = {{
    {kF1, {-1, -1}, tm::kBajarBrillo},
    {kF2, {-1, -1}, tm::kSubirBrillo},
    {kF3, {kCodigoTerceraEspecial, -1}, -1},
    {kF4, {kCodigoCuartaEspecial, kCodigoCuartaAlternativo}, -1},
    {kF5, {kCodigoQuintaEspecial, -1}, -1},
    {kF6, {kCodigoSextaEspecial, -1}, -1},
    {kF7, {-1, -1}, tm::kAnterior},
    {kF8, {-1, -1}, tm::kReproducirPausar},
    {kF9, {-1, -1}, tm::kSiguiente},
    {kF10, {-1, -1}, tm::kSilencio},
    {kF11, {-1, -1}, tm::kBajarVolumen},
    {kF12, {-1, -1}, tm::kSubirVolumen},
}};

// In the order of the key rules: a combination that an earlier rule takes keeps that rule's
// entry (a file shortcut on plain F5 is no reload).
void agregar(std::vector<TeclaDeInteres>& v, TeclaDeInteres t) {
  auto misma = [&t](const TeclaDeInteres& o) {
    return o.clase == t.clase && o.codigo == t.codigo && o.banderas == t.banderas;
  };
  if (std::none_of(v.begin(), v.end(), misma)) v.push_back(t);
}

}  // namespace

std::vector<TeclaDeInteres> teclasDeInteres(const AjustesMotor& a) {
  using Clase = TeclaDeInteres::Clase;
  std::vector<TeclaDeInteres> v;
  if (a.atajosVentanas()) {
    for (auto c : {kFlechaIzquierda, kFlechaDerecha, kFlechaAbajo, kFlechaArriba}) {
      agregar(v, {Clase::tecla, c, a.mascaraVentanas()});
    }
  }
  if (a.escCierraCarteles()) agregar(v, {Clase::tecla, kEscape, 0});
  for (const auto& c : a.combinacionesAtajos) {
    // A combination that needs fn on a key where fn counts can only come from a keyboard that
    // has the key: the platform sets it, so it is claimed without it where it cannot be pressed.
    const std::uint64_t mods = c.mods & modificadoresSignificativos(c.tecla);
    if ((mods & kFuncion) != 0) continue;
    agregar(v, {Clase::tecla, c.tecla, mods});
  }
  if (a.copiarUltimaDescarga()) agregar(v, {Clase::tecla, kD, kControl | kOpcion});
  if (a.command2Arroba()) agregar(v, {Clase::tecla, kDos, kComando});
  for (std::size_t i = 0; i < kFilas.size(); ++i) {
    const auto& f = kFilas[i];
    const bool recarga = f.funcion == kF5 && a.f5RecargaNavegador();
    if (!a.appsTeclasF[i] && !recarga) continue;
    agregar(v, {Clase::tecla, f.funcion, 0, recarga});
    if (a.teclasFSoloFunciones) continue;
    for (auto e : f.especiales) {
      if (e >= 0) agregar(v, {Clase::tecla, e, 0, recarga});
    }
    if (f.multimedia >= 0) agregar(v, {Clase::multimedia, f.multimedia, 0});
  }
  return v;
}

}  // namespace tramola
