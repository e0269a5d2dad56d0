#include "engine/ajustes_motor.h"

#include "engine/teclas.h"

namespace tramola {

std::uint64_t derivarMascaraVentanas(std::int64_t guardado) {
  auto m = static_cast<std::uint64_t>(guardado) & kMascaraModificadores;
  return m != 0 ? m : (kControl | kOpcion);
}

float derivarZonaBrillo(double guardado) {
  auto z = static_cast<float>(guardado);
  // Written as a negation so that NaN falls back too.
  return (z >= 0.05f && z <= 0.5f) ? z : 0.2f;
}

bool atajoArchivoValido(const Valor& elemento) {
  auto d = elemento.como<Diccionario>();
  if (!d) return false;
  auto ruta = d->find("ruta");
  auto tecla = d->find("tecla");
  auto mods = d->find("mods");
  if (ruta == d->end() || !ruta->second.es<std::string>()) return false;
  if (tecla == d->end() || !tecla->second.esNumero()) return false;
  if (mods == d->end() || !mods->second.esNumero()) return false;
  std::int64_t codigo = lectura::entero(tecla->second);
  auto m = static_cast<std::uint32_t>(lectura::entero(mods->second));
  return (m & modificadoresSignificativos(codigo) & (kComando | kOpcion | kControl | kFuncion)) !=
         0;
}

Arreglo filtrarAtajosArchivos(const std::optional<Arreglo>& guardado) {
  Arreglo validos;
  if (!guardado) return validos;
  for (const auto& e : *guardado) {
    if (atajoArchivoValido(e)) validos.push_back(e);
  }
  return validos;
}

std::array<std::optional<std::string>, 12> derivarAppsTeclasF(
    const std::optional<Diccionario>& guardado) {
  std::array<std::optional<std::string>, 12> slots;
  if (!guardado) return slots;
  for (int n = 1; n <= 12; ++n) {
    auto it = guardado->find(std::to_string(n));
    if (it == guardado->end()) continue;
    auto s = it->second.como<std::string>();
    if (s && !s->empty()) slots[n - 1] = *s;
  }
  return slots;
}

void recargarAjustesMotor(AjustesMotor& a, const AlmacenPreferencias& almacen,
                          const SistemaArchivos& archivos) {
  a.gestoClickMedio.fijar(almacen.booleano("gestoClickMedio"));
  a.gestoPausa.fijar(almacen.booleano("gestoPausa"));
  a.gestoVolumen.fijar(almacen.booleano("gestoVolumen"));
  a.gestoCanciones.fijar(almacen.booleano("gestoCanciones"));
  a.cancionesIzquierdaSiguiente.fijar(almacen.booleano("cancionesIzquierdaSiguiente"));
  a.gestoBrillo.fijar(almacen.booleano("gestoBrillo"));
  a.gestoMissionControl.fijar(almacen.booleano("gestoMissionControl"));
  a.toqueCommandDock.fijar(almacen.booleano("toqueCommandDock"));
  a.command2Arroba.fijar(almacen.booleano("command2Arroba"));
  a.botonVerdeInvertido.fijar(almacen.booleano("botonVerdeInvertido"));
  a.finderEnterAbre.fijar(almacen.booleano("finderEnterAbre"));
  a.finderBorrarAtras.fijar(almacen.booleano("finderBorrarAtras"));
  a.atajosVentanas.fijar(almacen.booleano("atajosVentanas"));
  a.f5RecargaNavegador.fijar(almacen.booleano("f5RecargaNavegador"));
  a.escCierraCarteles.fijar(almacen.booleano("escCierraCarteles"));
  a.copiarUltimaDescarga.fijar(almacen.booleano("copiarUltimaDescarga"));

  auto carpeta = almacen.texto("carpetaUltimaDescarga");
  if (carpeta && !carpeta->empty()) {
    a.carpetaDescarga = archivos.expandirTilde(*carpeta);
  } else {
    a.carpetaDescarga.reset();
  }
  a.mascaraVentanas.fijar(derivarMascaraVentanas(almacen.entero("atajosVentanasTeclas")));
  a.zonaBrillo.fijar(derivarZonaBrillo(almacen.doble("zonaBrillo")));
  a.atajosValidos = filtrarAtajosArchivos(almacen.arreglo("atajosArchivos"));
  a.appsTeclasF = derivarAppsTeclasF(almacen.diccionario("teclasF"));
}

}  // namespace tramola
