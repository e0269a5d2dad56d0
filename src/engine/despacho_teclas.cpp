#include "engine/despacho_teclas.h"

#include <array>

#include "engine/acciones_gestos.h"
#include "engine/teclas.h"

namespace tramola {
namespace {

using namespace tecla;
namespace tm = tecla_multimedia;

constexpr int kSinFila = 0;

struct FilaTeclaF {
  std::int64_t codigoFuncion;
  std::int64_t codigoEspecial;  // -1: none
  std::int64_t tipoMultimedia;  // -1: none
};

constexpr std::array<FilaTeclaF, 12> kFilas = {{
    {kF1, -1, tm::kBajarBrillo},
    {kF2, -1, tm::kSubirBrillo},
    {kF3, kCodigoTerceraEspecial, -1},
    {kF4, kCodigoCuartaEspecial, -1},
    {kF5, kCodigoQuintaEspecial, -1},
    {kF6, kCodigoSextaEspecial, -1},
    {kF7, -1, tm::kAnterior},
    {kF8, -1, tm::kReproducirPausar},
    {kF9, -1, tm::kSiguiente},
    {kF10, -1, tm::kSilencio},
    {kF11, -1, tm::kBajarVolumen},
    {kF12, -1, tm::kSubirVolumen},
}};

template <class Campo>
int filaDonde(Campo campo, std::int64_t valor) {
  for (std::size_t i = 0; i < kFilas.size(); ++i) {
    if (kFilas[i].*campo == valor) return static_cast<int>(i) + 1;
  }
  return kSinFila;
}

bool marcado(const Evento& e) {
  return e.datosUsuario == kMarcaPropia;
}

AccionTecla accionFlecha(std::int64_t codigo) {
  switch (codigo) {
    case kFlechaIzquierda:
      return AccionTecla::mitadIzquierda;
    case kFlechaDerecha:
      return AccionTecla::mitadDerecha;
    case kFlechaArriba:
      return AccionTecla::maximizarVentana;
    case kFlechaAbajo:
    default:
      return AccionTecla::minimizarVentana;
  }
}

// Taken; the action only on the first press of a held key.
DecisionTecla tomada(const Evento& e, AccionTecla accion, std::string_view argumento = {}) {
  if (e.autorepeticion) return {true, AccionTecla::ninguna, {}};
  return {true, accion, argumento};
}

}  // namespace

int indiceTeclaF(std::uint32_t tipo, const Evento& e, bool soloFunciones) noexcept {
  if (marcado(e) || (e.banderas & kMascaraModificadores) != 0) return kSinFila;
  if (soloFunciones) {
    if (tipo != tipo_evento::kTeclaAbajo || e.autorepeticion) return kSinFila;
    return filaDonde(&FilaTeclaF::codigoFuncion, e.codigoTecla);
  }
  if (tipo == tipo_evento::kDefinidoPorSistema) {
    bool presionada = estadoTeclaAuxiliar(e.data1) == kEstadoPresionada;
    if (e.subtipo != kSubtipoTeclasAuxiliares || !presionada || repeticionTeclaAuxiliar(e.data1)) {
      return kSinFila;
    }
    return filaDonde(&FilaTeclaF::tipoMultimedia, tipoTeclaAuxiliar(e.data1));
  }
  if (tipo != tipo_evento::kTeclaAbajo || e.autorepeticion) return kSinFila;
  std::int64_t c =
      e.codigoTecla == kCodigoCuartaAlternativo ? kCodigoCuartaEspecial : e.codigoTecla;
  // The special codes stand for their row with or without the fn flag; the F-key codes only
  // without it, since with it they are the keys' other meaning.
  if (int fila = filaDonde(&FilaTeclaF::codigoEspecial, c); fila != kSinFila) return fila;
  if ((e.banderas & kFuncion) != 0) return kSinFila;
  return filaDonde(&FilaTeclaF::codigoFuncion, c);
}

DecisionTecla decidirTecla(std::uint32_t tipo, const Evento& e, const AjustesMotor& a,
                           ReglasTeclas& reglas) {
  if (tipo == tipo_evento::kTeclaAbajo) {
    std::int64_t codigo = e.codigoTecla;
    std::uint64_t mods = e.banderas & kMascaraModificadores;
    if (a.atajosVentanas() && codigo >= kFlechaIzquierda && codigo <= kFlechaArriba &&
        !marcado(e) && mods == a.mascaraVentanas() && reglas.hayVentanaAlFrente()) {
      return tomada(e, accionFlecha(codigo));
    }
    if (reglas.reglaFinder(e) == Veredicto::tragar) return {true, AccionTecla::ninguna, {}};
    if (reglas.reglaEsc(e) == Veredicto::tragar) return {true, AccionTecla::ninguna, {}};
    if (auto ruta = reglas.buscarAtajo(e)) return tomada(e, AccionTecla::abrirAtajo, *ruta);
    if (reglas.esTeclaCopiar(e)) return tomada(e, AccionTecla::copiarDescargaReciente);
    if (a.command2Arroba() && !marcado(e) && codigo == kDos &&
        (e.banderas & kMascaraModificadoresFn) == kComando) {
      return tomada(e, AccionTecla::escribirArroba);
    }
  } else if (tipo != tipo_evento::kDefinidoPorSistema) {
    return {};
  }
  int fila = indiceTeclaF(tipo, e, a.teclasFSoloFunciones);
  if (fila == kSinFila) return {};
  if (fila == 5 && a.f5RecargaNavegador() && reglas.esNavegador()) {
    return {true, AccionTecla::recargarPagina, {}};
  }
  const auto& app = a.appsTeclasF[static_cast<std::size_t>(fila) - 1];
  if (app) return {true, AccionTecla::abrirAppTeclaF, *app};
  return {};
}

}  // namespace tramola
