/*
 * Keeps the list of file shortcuts in step with the preference store, finds the one a key press
 * triggers and opens its destination. An edit changes a copy of lista_, installs it through
 * fijarLista, which notifies the observers, and then writes the whole list. Key presses take
 * another path: buscarAtajo searches the settings snapshot, not lista_, and accionAbrirAtajo wraps
 * a path in an action that calls abrirAtajo later. valorDeAtajo and leerAtajo are the two
 * directions of the stored form and must agree on its keys.
 */
#include "files/atajos_archivos.h"

#include <algorithm>

#include "ajustes/esquema_ajustes.h"
#include "ajustes/teclas_guardadas.h"
#include "engine/acciones_gestos.h"
#include "engine/despacho_teclas.h"
#include "engine/teclas.h"
#include "files/textos.h"

namespace tramola {
namespace {

// The keys of a stored shortcut.
constexpr std::string_view kTecla = "tecla";
constexpr std::string_view kMods = "mods";
constexpr std::string_view kEtiqueta = "etiqueta";
constexpr std::string_view kRuta = "ruta";
constexpr std::string_view kExcepto = "excepto";

// The pointer refers into `d` and must not outlive it; null means that the key is absent.
const Valor* campo(const Diccionario& d, std::string_view clave) {
  auto it = d.find(clave);
  return it == d.end() ? nullptr : &it->second;
}

std::vector<std::string> listaDeTextos(const Valor* v) {
  std::vector<std::string> r;
  const Arreglo* a = v ? v->como<Arreglo>() : nullptr;
  if (!a) return r;
  for (const auto& e : *a) {
    const auto* s = e.como<std::string>();
    if (!s) return {};  // not an array of strings: no exceptions at all
    r.push_back(*s);
  }
  return r;
}

}  // namespace

Valor valorDeAtajo(const AtajoArchivo& a) {
  Arreglo excepto(a.excepto.begin(), a.excepto.end());
  return Diccionario{{std::string(kTecla), teclaParaGuardar(a.tecla)},
                     {std::string(kMods), modificadoresParaGuardar(a.mods)},
                     {std::string(kEtiqueta), a.etiqueta},
                     {std::string(kRuta), a.ruta},
                     {std::string(kExcepto), std::move(excepto)}};
}

std::optional<AtajoArchivo> leerAtajo(const Valor& v) {
  const auto* d = v.como<Diccionario>();
  if (!d) return std::nullopt;
  const Valor* tecla = campo(*d, kTecla);
  const Valor* mods = campo(*d, kMods);
  const Valor* ruta = campo(*d, kRuta);
  // These kind checks are what lets the lines below dereference como without testing for null.
  if (!tecla || !tecla->es<std::int64_t>() || !mods || !mods->es<std::int64_t>() || !ruta ||
      !ruta->es<std::string>()) {
    return std::nullopt;
  }
  AtajoArchivo a;
  // Reading the same element twice gives two shortcuts that differ under operator==, which is why
  // alCambiarAlmacen compares field by field.
  a.id = Uuid::nuevo();
  a.tecla = leerTeclaGuardada(*tecla->como<std::int64_t>());
  a.mods = leerModificadoresGuardados(*mods->como<std::int64_t>());
  a.ruta = *ruta->como<std::string>();
  if (const Valor* e = campo(*d, kEtiqueta); e && e->es<std::string>()) {
    a.etiqueta = *e->como<std::string>();
  }
  a.excepto = listaDeTextos(campo(*d, kExcepto));
  return a;
}

// Loads nothing: lista_ stays empty until cargar is called or a change is announced. observador_
// is declared after lista_, so the list exists before the subscription and is destroyed after it.
AtajosArchivos::AtajosArchivos(AlmacenPreferencias& d, const SistemaArchivos& archivos,
                               CentroNotificaciones& notificaciones)
    : d_(d),
      archivos_(archivos),
      observador_(notificaciones.observar(Notificacion::ajustesCambiados,
                                          [this] { alCambiarAlmacen(); })) {}

void AtajosArchivos::fijarLista(std::vector<AtajoArchivo> lista) {
  lista_ = std::move(lista);
  notificarCambio();
}

std::vector<AtajoArchivo> AtajosArchivos::leerGuardados() const {
  std::vector<AtajoArchivo> lista;
  if (auto guardado = d_.arreglo(ajuste::atajosArchivos.clave)) {
    for (const auto& e : *guardado) {
      if (auto a = leerAtajo(e)) lista.push_back(std::move(*a));
    }
  }
  return lista;
}

void AtajosArchivos::cargar() {
  fijarLista(leerGuardados());
}

// guardar and borrar install their list before writing it, so the announcement of their own write
// is compared with the new list and not the old one.
void AtajosArchivos::alCambiarAlmacen() {
  // Any key's change is announced; only a stored list that differs from the one shown, all but
  // the identities, is loaded.
  auto guardados = leerGuardados();
  auto igual = [](const AtajoArchivo& a, const AtajoArchivo& b) {
    return a.tecla == b.tecla && a.mods == b.mods && a.etiqueta == b.etiqueta && a.ruta == b.ruta &&
           a.excepto == b.excepto;
  };
  // The lengths are compared too, so a shortcut added or removed at the end counts as a
  // difference, and so does a new order.
  if (std::equal(guardados.begin(), guardados.end(), lista_.begin(), lista_.end(), igual)) return;
  fijarLista(std::move(guardados));
}

// Elements that leerAtajo rejected are not in lista_, so this write leaves them out of the store.
void AtajosArchivos::guardarTodo() {
  Arreglo guardado;
  guardado.reserve(lista_.size());
  for (const auto& a : lista_) guardado.push_back(valorDeAtajo(a));
  d_.escribir(ajuste::atajosArchivos.clave, Valor(std::move(guardado)));
}

void AtajosArchivos::guardar(const AtajoArchivo& a) {
  auto lista = lista_;
  // The test on id spares the shortcut being edited, which has to keep its place. If A has ⌃D and
  // B has ⌃E, saving B with ⌃D erases A here and then overwrites B where it stands.
  std::erase_if(lista, [&](const AtajoArchivo& x) {
    return x.id != a.id && x.tecla == a.tecla && x.mods == a.mods;
  });
  auto propio =
      std::find_if(lista.begin(), lista.end(), [&](const AtajoArchivo& x) { return x.id == a.id; });
  if (propio != lista.end()) {
    *propio = a;
  } else {
    lista.push_back(a);
  }
  fijarLista(std::move(lista));
  guardarTodo();
}

void AtajosArchivos::borrar(const Uuid& id) {
  auto lista = lista_;
  // Erasing from a copy keeps `id` valid during the pass even if it refers to an element of
  // lista_. An unknown id removes nothing, yet the list is still announced and written.
  std::erase_if(lista, [&](const AtajoArchivo& x) { return x.id == id; });
  fijarLista(std::move(lista));
  guardarTodo();
}

bool AtajosArchivos::destinoExiste(const AtajoArchivo& a) const {
  return archivos_.existe(archivos_.expandirTilde(a.ruta));
}

std::string AtajosArchivos::nombreDestino(const AtajoArchivo& a) const {
  return archivos_.nombreVisible(archivos_.expandirTilde(a.ruta));
}

std::optional<std::string_view> buscarAtajo(const Evento& evento, const AjustesMotor& ajustes,
                                            const EspacioTrabajo& espacio) noexcept {
  const auto& atajos = ajustes.atajosValidos;
  const auto& combinaciones = ajustes.combinacionesAtajos;
  if (atajos.empty() || evento.datosUsuario == kMarcaPropia) return std::nullopt;
  const std::int32_t k = evento.tecla;
  const Modificadores s = modificadoresSignificativos(k);
  // Both sides are masked with the modifiers that count for this key, so one outside the mask
  // neither blocks a match nor is needed for it.
  const Modificadores f = evento.modificadores & s;
  // The two arrays are parallel: combination i belongs to shortcut i. Taking the shorter length
  // keeps the index valid in both.
  std::size_t n = std::min(atajos.size(), combinaciones.size());
  std::size_t i = 0;
  while (i < n && !(combinaciones[i].tecla == k && (combinaciones[i].mods & s) == f)) ++i;
  if (i == n) return std::nullopt;

  // The first match decides, even when it stays off here.
  std::string_view frente = espacio.bundleDelFrente();
  if (frente == kIdentificadorPropio) return std::nullopt;
  // Dereferenced without a check, as is the path at the end: atajosValidos must hold only
  // dictionaries with a string under kRuta.
  const auto& d = *atajos[i].como<Diccionario>();
  // With no known application in front, no exception can apply and the shortcut fires.
  if (!frente.empty()) {
    if (const Valor* e = campo(d, kExcepto)) {
      if (const auto* excepto = e->como<Arreglo>()) {
        for (const auto& x : *excepto) {
          const auto* s = x.como<std::string>();
          if (s && *s == frente) return std::nullopt;
        }
      }
    }
  }
  return std::string_view(*campo(d, kRuta)->como<std::string>());
}

void AperturaAtajos::abrirAtajo(const std::string& ruta) {
  std::string r = archivos_.expandirTilde(ruta);
  // Looked up at each opening, so a destination moved or deleted since the shortcut was saved is
  // noticed. The kind also sets the URL's folder flag and the wording of the failure bubble.
  TipoEntrada tipo = archivos_.tipoDe(r);
  if (tipo != TipoEntrada::ninguna) {
    const bool carpeta = tipo == TipoEntrada::carpeta;
    // Where nothing opens it (a desktop without a file manager) the key must not seem dead.
    if (!espacio_.abrirUrl(UrlArchivo{r, carpeta}.texto())) {
      globo_.mostrarGlobo(conNombre(textos::kNoSePudoAbrir, ultimoComponente(r)),
                          std::string(carpeta ? textos::kSinAppCarpeta : textos::kSinAppArchivo));
    }
    return;
  }
  globo_.mostrarGlobo(conNombre(textos::kNoEncuentro, ultimoComponente(r)), textos::kSeMovio);
}

Accion accionAbrirAtajo(AperturaAtajos& apertura, std::string ruta) {
  constexpr auto kAccion = AccionTecla::abrirAtajo;
  // Built before the lambda below moves `ruta` away. The action owns its copy of the path, but
  // holds `apertura` by reference, so that object must outlive it.
  Diccionario args = argumentosAccionTecla(kAccion, ruta);
  return Accion{std::string(descripcionAccionTecla(kAccion).nombre), std::move(args),
                [&apertura, ruta = std::move(ruta)] { apertura.abrirAtajo(ruta); }};
}

}  // namespace tramola
