#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/almacen_preferencias.h"
#include "platform/archivos.h"
#include "platform/teclado.h"

namespace tramola {

// A field read from another thread: one atomic word, relaxed order.
template <class T>
class Relajado {
 public:
  static_assert(std::atomic<T>::is_always_lock_free);
  T operator()() const noexcept { return v_.load(std::memory_order_relaxed); }
  void fijar(T v) noexcept { v_.store(v, std::memory_order_relaxed); }

 private:
  std::atomic<T> v_{};
};

// The key combination of one stored file shortcut, read once per rebuild so that matching a key
// press walks plain numbers instead of dictionaries.
struct CombinacionAtajo {
  std::int32_t tecla = 0;
  Modificadores mods = 0;
  bool operator==(const CombinacionAtajo&) const = default;
};

// The engine's configuration snapshot, rebuilt from the store on every change. The gesture
// switches and zonaBrillo are read by the trackpad thread; the rest only on the main thread.
struct AjustesMotor {
  Relajado<bool> gestoClickMedio;
  Relajado<bool> gestoPausa;
  Relajado<bool> gestoVolumen;
  Relajado<bool> gestoCanciones;
  Relajado<bool> cancionesIzquierdaSiguiente;
  Relajado<bool> gestoBrillo;
  Relajado<bool> gestoMissionControl;
  Relajado<bool> toqueCommandDock;
  Relajado<bool> command2Arroba;
  Relajado<bool> botonVerdeInvertido;
  Relajado<bool> finderEnterAbre;
  Relajado<bool> finderBorrarAtras;
  Relajado<bool> atajosVentanas;
  Relajado<bool> f5RecargaNavegador;
  Relajado<bool> escCierraCarteles;
  Relajado<bool> copiarUltimaDescarga;
  std::optional<std::string> carpetaDescarga;
  Relajado<Modificadores> mascaraVentanas;
  Relajado<float> zonaBrillo;
  Arreglo atajosValidos;
  std::vector<CombinacionAtajo> combinacionesAtajos;  // one per atajosValidos element, same order
  std::array<std::optional<std::string>, 12> appsTeclasF;  // slot n-1 is F-key n
  // Not a setting, and not rebuilt: the platform's Eventos::teclasFSoloFunciones.
  bool teclasFSoloFunciones = false;
};

// Rebuilds every field, one after the other in declaration order.
void recargarAjustesMotor(AjustesMotor& a, const AlmacenPreferencias& almacen,
                          const SistemaArchivos& archivos);

// The derivations, each from the store's typed reading of its key.
Modificadores derivarMascaraVentanas(std::int64_t guardado);
float derivarZonaBrillo(double guardado);
bool atajoArchivoValido(const Valor& elemento);
Arreglo filtrarAtajosArchivos(const std::optional<Arreglo>& guardado);
// The combination of an element that passed the filter, in the program's terms.
CombinacionAtajo combinacionDeAtajo(const Valor& elemento);
std::array<std::optional<std::string>, 12> derivarAppsTeclasF(
    const std::optional<Diccionario>& guardado);

}  // namespace tramola
