/*
 * Backs the settings windows with a model over the preferences store. Simple properties read and
 * write the store directly, while the F-key table is kept as a parsed copy that has to be
 * reloaded. Store notifications are filtered by comparing a snapshot of the shown settings with
 * the previous one, so observers hear only of real changes. Login start is not stored here at all
 * but asked of the system services each time.
 */
#include "app/ajustes.h"

#include "platform/notificaciones.h"

namespace tramola {
namespace {

// The stored F-key table when it is a dictionary of strings only; otherwise empty.
Diccionario teclasFGuardadas(const AlmacenPreferencias& almacen) {
  auto d = almacen.diccionario(ajuste::teclasF.clave);
  if (!d) return {};
  for (const auto& [k, v] : *d) {
    if (!v.es<std::string>()) return {};
  }
  return *d;
}

}  // namespace

namespace {
// The store's value, else the registered default, whether registered yet or not.
std::optional<Valor> guardadoOOmision(const AlmacenPreferencias& a, const DefinicionAjuste& d) {
  auto v = a.objeto(d.clave);
  return v ? v : d.porOmision();
}
}  // namespace

template <>
bool PropiedadAjuste<bool>::valor() const {
  return lectura::booleano(guardadoOOmision(almacen_, definicion_));
}
template <>
double PropiedadAjuste<double>::valor() const {
  return lectura::doble(guardadoOOmision(almacen_, definicion_));
}
template <>
std::int64_t PropiedadAjuste<std::int64_t>::valor() const {
  return lectura::entero(guardadoOOmision(almacen_, definicion_));
}
template <>
std::string PropiedadAjuste<std::string>::valor() const {
  // Where no text can be read the property is empty, which urlCarpetaDescarga takes as no folder
  // chosen.
  return lectura::texto(guardadoOOmision(almacen_, definicion_)).value_or("");
}

// Members are built in declaration order, and that order matters: the properties fill mostrados_,
// then huella() reads it, and the subscription comes last so that no notification finds the
// snapshot unset.
Ajustes::Ajustes(AlmacenPreferencias& almacen, CentroNotificaciones& notificaciones,
                 const SistemaArchivos& archivos, ServiciosSistema& servicios, PanelAbrir& panel,
                 RegistroSistema& registro)
    : d_(almacen),
      archivos_(archivos),
      servicios_(servicios),
      panel_(panel),
      registro_(registro),
      ultimaHuella_(huella()),
      observador_(
          notificaciones.observar(Notificacion::ajustesCambiados, [this] { alCambiarAlmacen(); })) {
  cargarTeclasF();
}

// Values are compared by position, in the order the properties were built. The F-key table has no
// such property, so a change to it alone does not alter the snapshot.
std::vector<std::optional<Valor>> Ajustes::huella() const {
  std::vector<std::optional<Valor>> h;
  h.reserve(mostrados_.size());
  for (const auto* d : mostrados_) h.push_back(d_.objeto(d->clave));
  return h;
}

void Ajustes::alCambiarAlmacen() {
  auto h = huella();
  if (h == ultimaHuella_) return;
  // Stored before notifying, so that an observer that writes a setting in response is compared
  // with the new state and not the old one.
  ultimaHuella_ = std::move(h);
  notificarCambio();
}

// The chosen folder wins, with its tilde expanded; otherwise the first downloads folder the system
// lists, or nothing if it lists none.
std::optional<UrlArchivo> Ajustes::urlCarpetaDescarga() const {
  auto carpeta = carpetaUltimaDescarga.valor();
  if (!carpeta.empty()) return UrlArchivo{archivos_.expandirTilde(carpeta), true};
  auto descargas = archivos_.carpetasDescargas();
  if (descargas.empty()) return std::nullopt;
  return UrlArchivo{descargas.front(), true};
}

void Ajustes::elegirCarpetaDescarga() {
  PedidoCarpeta pedido;
  pedido.boton = "Elegir";
  pedido.mensaje = "¿De qué carpeta copia ⌃⌥D el último archivo?";
  if (auto url = urlCarpetaDescarga()) pedido.carpetaInicial = url->ruta;
  panel_.activarAplicacion();
  // When the panel returns no folder the stored one is left as it was.
  if (auto elegida = panel_.elegirCarpeta(pedido)) carpetaUltimaDescarga.fijar(*elegida);
}

void Ajustes::cargarTeclasF() {
  std::map<std::int64_t, AppAsignada> nuevas;
  for (const auto& [clave, valor] : teclasFGuardadas(d_)) {
    // The dereference relies on teclasFGuardadas having returned a table of strings only.
    const auto& bundle = *valor.como<std::string>();
    if (clave.empty() || bundle.empty()) continue;
    auto numero = lectura::enteroDecimalEstricto(clave);
    if (!numero) continue;
    nuevas.insert_or_assign(*numero, AppAsignada{bundle});
  }
  if (nuevas == teclasF_) return;
  teclasF_ = std::move(nuevas);
  notificarCambio();
}

// The whole table is one stored value, so it is read, changed in one entry and written back.
// Number 5 uses the key "5", and no bundle removes it. Reloading afterwards refreshes the copy and
// notifies if it differs.
void Ajustes::asignarTeclaF(std::int64_t numero, const std::optional<std::string>& bundleId) {
  auto d = teclasFGuardadas(d_);
  auto clave = std::to_string(numero);
  if (bundleId) {
    d.insert_or_assign(clave, *bundleId);
  } else {
    d.erase(clave);
  }
  d_.escribir(ajuste::teclasF.clave, d);
  cargarTeclasF();
}

void Ajustes::cambiarArranque(bool activo) {
  auto error = activo ? servicios_.registrarArranque() : servicios_.desregistrarArranque();
  if (error) {
    registro_.escribir("Tramola: no se pudo cambiar el arranque al iniciar sesión: " +
                       error->descripcion);
  }
  // Notifies after a failure too, so that a control already flipped by the user can return to the
  // state the service reports.
  notificarCambio();
}

bool Ajustes::arrancaAlIniciarSesion() const {
  return servicios_.estadoArranque() == EstadoServicio::habilitado;
}

}  // namespace tramola
