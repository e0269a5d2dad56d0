/*
 * Turns stored preferences into the plain values that the engine's key and gesture rules read.
 * recargarAjustesMotor drives it: it reads each key from the store, passes the values that need
 * checking through a derivation function, and writes the results into one AjustesMotor that is
 * reused between reloads. The derivations touch no shared state, and unusable input ends as a
 * default, an empty slot or a dropped element.
 */
#include "engine/ajustes_motor.h"

#include "ajustes/esquema_ajustes.h"
#include "ajustes/teclas_guardadas.h"
#include "engine/teclas.h"

namespace tramola {

Modificadores derivarMascaraVentanas(std::int64_t guardado) {
  // Only what the settings accept for it counts: Shift, Control, Alt and Super.
  const auto& fila = ajuste::atajosVentanasTeclas;
  Modificadores m =
      leerModificadoresGuardados(guardado & static_cast<std::int64_t>(fila.limites.mascara));
  // Zero means nothing usable was stored, so the default replaces it. The window rule compares
  // modifiers for equality with this mask, so a zero mask would make it take bare arrow keys.
  return m != 0 ? m : leerModificadoresGuardados(fila.omision());
}

float derivarZonaBrillo(double guardado) {
  constexpr auto& zona = ajuste::zonaBrillo;
  constexpr auto minimo = static_cast<float>(*zona.limites.minimo);
  constexpr auto maximo = static_cast<float>(*zona.limites.maximo);
  // A value outside the range is replaced by the default, not clamped to the nearer limit; both
  // limits themselves are accepted.
  auto z = static_cast<float>(guardado);
  // Written as a negation so that NaN falls back too.
  return (z >= minimo && z <= maximo) ? z : static_cast<float>(zona.omision());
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
  auto c = combinacionDeAtajo(elemento);
  // Only modifiers that count for this key are tested, and at least one must be Super, Alt,
  // Control or Fn. Shift alone is rejected, so a shortcut cannot take ordinary typing.
  return (c.mods & modificadoresSignificativos(c.tecla) & (kSuper | kAlt | kCtrl | kFn)) != 0;
}

// Does no validation of its own: a missing field stays 0, and a value that is no dictionary gives
// an empty combination. The modifiers come back unmasked, so callers that compare them must apply
// modificadoresSignificativos themselves.
CombinacionAtajo combinacionDeAtajo(const Valor& elemento) {
  CombinacionAtajo c;
  auto d = elemento.como<Diccionario>();
  if (!d) return c;
  if (auto tecla = d->find("tecla"); tecla != d->end()) {
    c.tecla = leerTeclaGuardada(lectura::entero(tecla->second));
  }
  if (auto mods = d->find("mods"); mods != d->end()) {
    // The stored number's low 32 bits, as it always was read.
    c.mods = leerModificadoresGuardados(static_cast<std::uint32_t>(lectura::entero(mods->second)));
  }
  return c;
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
    // An empty string counts as no application. Key "5" fills slots[4].
    if (s && !s->empty()) slots[n - 1] = *s;
  }
  return slots;
}

void recargarAjustesMotor(AjustesMotor& a, const AlmacenPreferencias& almacen,
                          const SistemaArchivos& archivos) {
  a.gestoClickMedio.fijar(almacen.booleano(ajuste::gestoClickMedio.clave));
  a.gestoPausa.fijar(almacen.booleano(ajuste::gestoPausa.clave));
  a.gestoVolumen.fijar(almacen.booleano(ajuste::gestoVolumen.clave));
  a.gestoCanciones.fijar(almacen.booleano(ajuste::gestoCanciones.clave));
  a.cancionesIzquierdaSiguiente.fijar(almacen.booleano(ajuste::cancionesIzquierdaSiguiente.clave));
  a.gestoBrillo.fijar(almacen.booleano(ajuste::gestoBrillo.clave));
  a.gestoMissionControl.fijar(almacen.booleano(ajuste::gestoMissionControl.clave));
  a.toqueCommandDock.fijar(almacen.booleano(ajuste::toqueCommandDock.clave));
  a.command2Arroba.fijar(almacen.booleano(ajuste::command2Arroba.clave));
  a.botonVerdeInvertido.fijar(almacen.booleano(ajuste::botonVerdeInvertido.clave));
  a.finderEnterAbre.fijar(almacen.booleano(ajuste::finderEnterAbre.clave));
  a.finderBorrarAtras.fijar(almacen.booleano(ajuste::finderBorrarAtras.clave));
  a.atajosVentanas.fijar(almacen.booleano(ajuste::atajosVentanas.clave));
  a.f5RecargaNavegador.fijar(almacen.booleano(ajuste::f5RecargaNavegador.clave));
  a.escCierraCarteles.fijar(almacen.booleano(ajuste::escCierraCarteles.clave));
  a.copiarUltimaDescarga.fijar(almacen.booleano(ajuste::copiarUltimaDescarga.clave));

  auto carpeta = almacen.texto(ajuste::carpetaUltimaDescarga.clave);
  if (carpeta && !carpeta->empty()) {
    a.carpetaDescarga = archivos.expandirTilde(*carpeta);
  } else {
    // Needed because the snapshot is reused: without it the previous folder would outlive its
    // setting.
    a.carpetaDescarga.reset();
  }
  a.mascaraVentanas.fijar(
      derivarMascaraVentanas(almacen.entero(ajuste::atajosVentanasTeclas.clave)));
  a.zonaBrillo.fijar(derivarZonaBrillo(almacen.doble(ajuste::zonaBrillo.clave)));
  a.atajosValidos = filtrarAtajosArchivos(almacen.arreglo(ajuste::atajosArchivos.clave));
  // Emptied first, then refilled from the filtered list rather than the stored one, so that index
  // i means the same shortcut in both vectors.
  a.combinacionesAtajos.clear();
  for (const auto& e : a.atajosValidos) a.combinacionesAtajos.push_back(combinacionDeAtajo(e));
  a.appsTeclasF = derivarAppsTeclasF(almacen.diccionario(ajuste::teclasF.clave));
}

}  // namespace tramola
