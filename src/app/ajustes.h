#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/almacen_preferencias.h"
#include "platform/archivos.h"
#include "platform/notificaciones.h"
#include "platform/observable.h"
#include "platform/panel_abrir.h"
#include "platform/registro_sistema.h"
#include "platform/servicios.h"

namespace tramola {

// The 26 registered defaults, built once.
const Diccionario& valoresPorOmision();
void registrarValoresPorOmision(AlmacenPreferencias& almacen);

// The application assigned to an F key; identity is the bundle identifier.
struct AppAsignada {
  std::string bundleId;
  bool operator==(const AppAsignada&) const = default;
};

// A live view of one stored setting: reads the store every time, writes it at once.
template <class T>
class PropiedadAjuste {
 public:
  // Adds `clave` to `claves`, the owner's list of what it shows.
  PropiedadAjuste(AlmacenPreferencias& almacen, std::vector<const char*>& claves, const char* clave)
      : almacen_(almacen), clave_(clave) {
    claves.push_back(clave);
  }
  T valor() const;
  void fijar(const T& nuevo) { almacen_.escribir(clave_, Valor(nuevo)); }
  const char* clave() const { return clave_; }

 private:
  AlmacenPreferencias& almacen_;
  const char* clave_;
};

template <>
bool PropiedadAjuste<bool>::valor() const;
template <>
double PropiedadAjuste<double>::valor() const;
template <>
std::int64_t PropiedadAjuste<std::int64_t>::valor() const;
template <>
std::string PropiedadAjuste<std::string>::valor() const;

// The settings model behind the windows. Observers hear of every real change of a property,
// whoever made it (this model, another part of the program, or an edit by hand).
class Ajustes : public Observable {
 public:
  Ajustes(AlmacenPreferencias& almacen, CentroNotificaciones& notificaciones,
          const SistemaArchivos& archivos, ServiciosSistema& servicios, PanelAbrir& panel,
          RegistroSistema& registro);
  Ajustes(const Ajustes&) = delete;
  Ajustes& operator=(const Ajustes&) = delete;

  // The process-wide instance, built from the installed platform on first use.
  static Ajustes& compartido();

 private:
  AlmacenPreferencias& d_;
  std::vector<const char*> claves_;  // of the properties below, filled as they are built

 public:
  PropiedadAjuste<bool> clickMedio{d_, claves_, "gestoClickMedio"};
  PropiedadAjuste<bool> pausa{d_, claves_, "gestoPausa"};
  PropiedadAjuste<bool> volumen{d_, claves_, "gestoVolumen"};
  PropiedadAjuste<bool> canciones{d_, claves_, "gestoCanciones"};
  PropiedadAjuste<bool> cancionesIzquierdaSiguiente{d_, claves_, "cancionesIzquierdaSiguiente"};
  PropiedadAjuste<bool> brillo{d_, claves_, "gestoBrillo"};
  PropiedadAjuste<double> zonaBrillo{d_, claves_, "zonaBrillo"};
  PropiedadAjuste<bool> missionControl{d_, claves_, "gestoMissionControl"};
  PropiedadAjuste<bool> toqueCommandDock{d_, claves_, "toqueCommandDock"};
  PropiedadAjuste<bool> command2Arroba{d_, claves_, "command2Arroba"};
  PropiedadAjuste<bool> botonVerdeInvertido{d_, claves_, "botonVerdeInvertido"};
  PropiedadAjuste<bool> finderEnterAbre{d_, claves_, "finderEnterAbre"};
  PropiedadAjuste<bool> finderBorrarAtras{d_, claves_, "finderBorrarAtras"};
  PropiedadAjuste<bool> atajosVentanas{d_, claves_, "atajosVentanas"};
  PropiedadAjuste<bool> f5RecargaNavegador{d_, claves_, "f5RecargaNavegador"};
  PropiedadAjuste<bool> escCierraCarteles{d_, claves_, "escCierraCarteles"};
  PropiedadAjuste<bool> copiarUltimaDescarga{d_, claves_, "copiarUltimaDescarga"};
  PropiedadAjuste<std::string> carpetaUltimaDescarga{d_, claves_, "carpetaUltimaDescarga"};
  PropiedadAjuste<bool> tapaCerradaDespierta{d_, claves_, "tapaCerradaDespierta"};
  PropiedadAjuste<bool> bloqMayusSinDemora{d_, claves_, "bloqMayusSinDemora"};
  PropiedadAjuste<std::int64_t> tapaMinutosBateria{d_, claves_, "tapaMinutosBateria"};
  PropiedadAjuste<std::int64_t> tapaMinutosEnchufada{d_, claves_, "tapaMinutosEnchufada"};
  PropiedadAjuste<std::int64_t> tapaBateriaMinima{d_, claves_, "tapaBateriaMinima"};
  PropiedadAjuste<std::int64_t> atajosVentanasTeclas{d_, claves_, "atajosVentanasTeclas"};

  // A copy, refreshed by cargarTeclasF and asignarTeclaF only.
  const std::map<std::int64_t, AppAsignada>& teclasF() const { return teclasF_; }

  std::optional<UrlArchivo> urlCarpetaDescarga() const;
  void elegirCarpetaDescarga();
  void cargarTeclasF();
  void asignarTeclaF(std::int64_t numero, const std::optional<std::string>& bundleId);
  void cambiarArranque(bool activo);
  bool arrancaAlIniciarSesion() const;

 private:
  std::vector<std::optional<Valor>> huella() const;
  void alCambiarAlmacen();

  const SistemaArchivos& archivos_;
  ServiciosSistema& servicios_;
  PanelAbrir& panel_;
  RegistroSistema& registro_;
  std::map<std::int64_t, AppAsignada> teclasF_;
  std::vector<std::optional<Valor>> ultimaHuella_;
  Suscripcion observador_;
};

}  // namespace tramola
