#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ajustes/esquema_ajustes.h"
#include "platform/almacen_preferencias.h"
#include "platform/archivos.h"
#include "platform/notificaciones.h"
#include "platform/observable.h"
#include "platform/panel_abrir.h"
#include "platform/registro_sistema.h"
#include "platform/servicios.h"

namespace tramola {

// The application assigned to an F key; identity is the bundle identifier.
struct AppAsignada {
  std::string bundleId;
  bool operator==(const AppAsignada&) const = default;
};

// A live view of one stored setting: reads the store every time, writes it at once. Before the
// defaults are registered it answers the same default as the registration.
template <class T>
class PropiedadAjuste {
 public:
  // Adds the setting to `ajustes`, the owner's list of what it shows.
  PropiedadAjuste(AlmacenPreferencias& almacen, std::vector<const DefinicionAjuste*>& ajustes,
                  const AjusteDe<T>& definicion)
      : almacen_(almacen), definicion_(definicion) {
    ajustes.push_back(&definicion);
  }
  T valor() const;
  void fijar(const T& nuevo) { almacen_.escribir(definicion_.clave, Valor(nuevo)); }
  std::string_view clave() const { return definicion_.clave; }

 private:
  AlmacenPreferencias& almacen_;
  const DefinicionAjuste& definicion_;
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

 private:
  AlmacenPreferencias& d_;
  std::vector<const DefinicionAjuste*> mostrados_;  // by the properties below, as they are built

 public:
  PropiedadAjuste<bool> clickMedio{d_, mostrados_, ajuste::gestoClickMedio};
  PropiedadAjuste<bool> pausa{d_, mostrados_, ajuste::gestoPausa};
  PropiedadAjuste<bool> volumen{d_, mostrados_, ajuste::gestoVolumen};
  PropiedadAjuste<bool> canciones{d_, mostrados_, ajuste::gestoCanciones};
  PropiedadAjuste<bool> cancionesIzquierdaSiguiente{d_, mostrados_,
                                                    ajuste::cancionesIzquierdaSiguiente};
  PropiedadAjuste<bool> brillo{d_, mostrados_, ajuste::gestoBrillo};
  PropiedadAjuste<double> zonaBrillo{d_, mostrados_, ajuste::zonaBrillo};
  PropiedadAjuste<bool> missionControl{d_, mostrados_, ajuste::gestoMissionControl};
  PropiedadAjuste<bool> toqueCommandDock{d_, mostrados_, ajuste::toqueCommandDock};
  PropiedadAjuste<bool> command2Arroba{d_, mostrados_, ajuste::command2Arroba};
  PropiedadAjuste<bool> botonVerdeInvertido{d_, mostrados_, ajuste::botonVerdeInvertido};
  PropiedadAjuste<bool> finderEnterAbre{d_, mostrados_, ajuste::finderEnterAbre};
  PropiedadAjuste<bool> finderBorrarAtras{d_, mostrados_, ajuste::finderBorrarAtras};
  PropiedadAjuste<bool> atajosVentanas{d_, mostrados_, ajuste::atajosVentanas};
  PropiedadAjuste<bool> f5RecargaNavegador{d_, mostrados_, ajuste::f5RecargaNavegador};
  PropiedadAjuste<bool> escCierraCarteles{d_, mostrados_, ajuste::escCierraCarteles};
  PropiedadAjuste<bool> copiarUltimaDescarga{d_, mostrados_, ajuste::copiarUltimaDescarga};
  PropiedadAjuste<std::string> carpetaUltimaDescarga{d_, mostrados_, ajuste::carpetaUltimaDescarga};
  PropiedadAjuste<bool> tapaCerradaDespierta{d_, mostrados_, ajuste::tapaCerradaDespierta};
  PropiedadAjuste<bool> bloqMayusSinDemora{d_, mostrados_, ajuste::bloqMayusSinDemora};
  PropiedadAjuste<std::int64_t> tapaMinutosBateria{d_, mostrados_, ajuste::tapaMinutosBateria};
  PropiedadAjuste<std::int64_t> tapaMinutosEnchufada{d_, mostrados_, ajuste::tapaMinutosEnchufada};
  PropiedadAjuste<std::int64_t> tapaBateriaMinima{d_, mostrados_, ajuste::tapaBateriaMinima};
  PropiedadAjuste<std::int64_t> atajosVentanasTeclas{d_, mostrados_, ajuste::atajosVentanasTeclas};
  // Set only by hand; where a desktop has no overview of its own, whether the rows that open it
  // act follows them.
  PropiedadAjuste<std::string> ordenVistaGeneral{d_, mostrados_, ajuste::TRVistaGeneral};
  PropiedadAjuste<std::string> ordenVentanasApp{d_, mostrados_, ajuste::TRVentanasApp};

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
