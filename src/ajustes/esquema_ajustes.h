#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/almacen_preferencias.h"
#include "platform/valor.h"

// Every settings key the program knows, with its kind, its registered default and what the
// program honours as written. Code names a setting by its row here (`ajuste::zonaBrillo.clave`),
// never by spelling the key, so that the key, its default and its bounds are written once.
namespace tramola {

// What a setting holds, as its readers read it.
enum class TipoAjuste { booleano, entero, real, texto, listaDeDiccionarios, diccionarioDeTextos };

// The reading that matches each kind, for rows tied to the type their readers use.
template <class T>
inline constexpr TipoAjuste kTipoAjusteDe = [] {
  if constexpr (std::is_same_v<T, bool>) return TipoAjuste::booleano;
  if constexpr (std::is_same_v<T, std::int64_t>) return TipoAjuste::entero;
  if constexpr (std::is_same_v<T, double>) return TipoAjuste::real;
  if constexpr (std::is_same_v<T, std::string>) return TipoAjuste::texto;
  if constexpr (std::is_same_v<T, Arreglo>) return TipoAjuste::listaDeDiccionarios;
  if constexpr (std::is_same_v<T, Diccionario>) return TipoAjuste::diccionarioDeTextos;
}();

// Values the program honours as written. A stored value outside them is still stored and read;
// each reader then falls back as it always does (the engine, for instance, reads a "zonaBrillo"
// outside its bounds as the default). They exist so that a value typed by hand can be refused
// before it is saved.
struct LimitesAjuste {
  std::optional<double> minimo{};
  std::optional<double> maximo{};
  // For an integer that is a bit mask: only these bits may be set, and at least one of them.
  std::uint64_t mascara = 0;
};

struct DefinicionAjuste {
  std::string_view clave;
  TipoAjuste tipo = TipoAjuste::booleano;
  // False for keys whose absence is their meaning: flags set once, switches set by hand.
  bool registrado = true;
  // The registered default, in the member of `tipo`; lists and dictionaries default to empty.
  bool booleano = false;
  std::int64_t entero = 0;
  double real = 0;
  std::string_view texto{};
  LimitesAjuste limites{};

  // The registered default as a store value; none when the key is not registered.
  std::optional<Valor> porOmision() const;
};

// A row whose readers read it as a T, so that a property of the wrong type does not compile.
template <class T>
struct AjusteDe : DefinicionAjuste {
  // The registered default in the readers' type (a view for texts).
  constexpr auto omision() const {
    if constexpr (std::is_same_v<T, bool>) return booleano;
    if constexpr (std::is_same_v<T, std::int64_t>) return entero;
    if constexpr (std::is_same_v<T, double>) return real;
    if constexpr (std::is_same_v<T, std::string>) return texto;
  }
};

namespace esquema {

template <class T>
constexpr AjusteDe<T> fila(std::string_view clave, bool registrado, LimitesAjuste limites) {
  AjusteDe<T> a{};
  a.clave = clave;
  a.tipo = kTipoAjusteDe<T>;
  a.registrado = registrado;
  a.limites = limites;
  return a;
}

constexpr AjusteDe<bool> booleano(std::string_view clave, bool porOmision) {
  auto a = fila<bool>(clave, true, {});
  a.booleano = porOmision;
  return a;
}
constexpr AjusteDe<std::int64_t> entero(std::string_view clave, std::int64_t porOmision,
                                        LimitesAjuste limites = {}) {
  auto a = fila<std::int64_t>(clave, true, limites);
  a.entero = porOmision;
  return a;
}
constexpr AjusteDe<double> real(std::string_view clave, double porOmision,
                                LimitesAjuste limites = {}) {
  auto a = fila<double>(clave, true, limites);
  a.real = porOmision;
  return a;
}
constexpr AjusteDe<std::string> texto(std::string_view clave, std::string_view porOmision) {
  auto a = fila<std::string>(clave, true, {});
  a.texto = porOmision;
  return a;
}
// Lists and dictionaries are registered empty.
template <class T>
constexpr AjusteDe<T> vacio(std::string_view clave) {
  return fila<T>(clave, true, {});
}
template <class T>
constexpr AjusteDe<T> sinRegistrar(std::string_view clave) {
  return fila<T>(clave, false, {});
}

}  // namespace esquema

// The application's bundle identifier: its settings are the user-defaults domain of that name,
// and it tells itself apart from other applications by it.
inline constexpr std::string_view kIdentificadorPropio = "com.quorvane.Tramola";

namespace ajuste {

// Registered at every launch, in this order.
inline constexpr auto gestoClickMedio = esquema::booleano("gestoClickMedio", true);
inline constexpr auto gestoPausa = esquema::booleano("gestoPausa", true);
inline constexpr auto gestoVolumen = esquema::booleano("gestoVolumen", true);
inline constexpr auto gestoCanciones = esquema::booleano("gestoCanciones", true);
inline constexpr auto cancionesIzquierdaSiguiente =
    esquema::booleano("cancionesIzquierdaSiguiente", true);
inline constexpr auto gestoBrillo = esquema::booleano("gestoBrillo", true);
inline constexpr auto zonaBrillo =
    esquema::real("zonaBrillo", 0.2, {.minimo = 0.05, .maximo = 0.5});
inline constexpr auto gestoMissionControl = esquema::booleano("gestoMissionControl", true);
inline constexpr auto toqueCommandDock = esquema::booleano("toqueCommandDock", true);
inline constexpr auto command2Arroba = esquema::booleano("command2Arroba", false);
inline constexpr auto botonVerdeInvertido = esquema::booleano("botonVerdeInvertido", true);
inline constexpr auto finderEnterAbre = esquema::booleano("finderEnterAbre", true);
inline constexpr auto finderBorrarAtras = esquema::booleano("finderBorrarAtras", true);
inline constexpr auto atajosVentanas = esquema::booleano("atajosVentanas", true);
inline constexpr auto f5RecargaNavegador = esquema::booleano("f5RecargaNavegador", true);
inline constexpr auto escCierraCarteles = esquema::booleano("escCierraCarteles", true);
inline constexpr auto copiarUltimaDescarga = esquema::booleano("copiarUltimaDescarga", true);
inline constexpr auto carpetaUltimaDescarga = esquema::texto("carpetaUltimaDescarga", "");
inline constexpr auto atajosArchivos = esquema::vacio<Arreglo>("atajosArchivos");
inline constexpr auto tapaCerradaDespierta = esquema::booleano("tapaCerradaDespierta", false);
inline constexpr auto bloqMayusSinDemora = esquema::booleano("bloqMayusSinDemora", false);
// Minutes: 0 means no limit, and a negative count would mean the same.
inline constexpr auto tapaMinutosBateria = esquema::entero("tapaMinutosBateria", 15, {.minimo = 0});
inline constexpr auto tapaMinutosEnchufada =
    esquema::entero("tapaMinutosEnchufada", 60, {.minimo = 0});
// A battery percentage: 0 switches the cut off.
inline constexpr auto tapaBateriaMinima =
    esquema::entero("tapaBateriaMinima", 20, {.minimo = 0, .maximo = 100});
// Shift, Control, Option and Command in the event-flag layout; Control + Option by default.
inline constexpr auto atajosVentanasTeclas =
    esquema::entero("atajosVentanasTeclas", 0xC0000, {.mascara = 0x1E0000});
inline constexpr auto teclasF = esquema::vacio<Diccionario>("teclasF");

// Never registered: absent reads as false or as no value.
inline constexpr auto yaRegistroArranque = esquema::sinRegistrar<bool>("yaRegistroArranque");
inline constexpr auto yaAbrioAjustes = esquema::sinRegistrar<bool>("yaAbrioAjustes");
inline constexpr auto bloqMayusCambiado = esquema::sinRegistrar<bool>("bloqMayusCambiado");
// Switches set only by hand.
inline constexpr auto TRSinMotor = esquema::sinRegistrar<bool>("TRSinMotor");
inline constexpr auto TRFeedPrueba = esquema::sinRegistrar<std::string>("TRFeedPrueba");
inline constexpr auto TRPruebaRecordatorio = esquema::sinRegistrar<bool>("TRPruebaRecordatorio");
// The commands that open the window overview and the front application's windows on a desktop
// that is neither GNOME nor KDE: the program and its arguments, separated by spaces.
inline constexpr auto TRVistaGeneral = esquema::sinRegistrar<std::string>("TRVistaGeneral");
inline constexpr auto TRVentanasApp = esquema::sinRegistrar<std::string>("TRVentanasApp");

}  // namespace ajuste

// Every row above: the registered ones in registration order, then the others.
std::span<const DefinicionAjuste* const> esquemaAjustes();
// The row of `clave`, compared exactly; none for a key the program does not know.
const DefinicionAjuste* buscarAjuste(std::string_view clave);

// The registered defaults, built once.
const Diccionario& valoresPorOmision();
void registrarValoresPorOmision(AlmacenPreferencias& almacen);

// Whether `valor` is of the row's kind and within its limits. Integers pass for reals; nothing
// else is converted.
bool admiteValor(const DefinicionAjuste& d, const Valor& valor);
// What the row takes, in words for the user ("un número de 0.05 a 0.5", "true o false").
std::string describirValoresAdmitidos(const DefinicionAjuste& d);

}  // namespace tramola
