/*
 * Finds the newest finished download in a folder, puts it on the clipboard and reports the outcome
 * in a bubble. copiarDescargaReciente chooses the folder on the main thread and leaves the slow
 * listing to a serial queue. The worker fills a shared result, then posts the prepared report
 * through cola_, and informarCopia acts on the state found. The result must be complete before
 * that post, since nothing else orders the two sides.
 */
#include "files/copia_descarga.h"

#include <algorithm>
#include <vector>

#include "engine/acciones_gestos.h"
#include "engine/despacho_teclas.h"
#include "engine/teclas.h"
#include "files/textos.h"

namespace tramola {
namespace {

// A missing date is the distant past.
bool masTarde(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
  // Strict: equal dates, or two missing ones, are not later. elegirMasReciente relies on this to
  // keep the earlier candidate in a full tie.
  return a && (!b || *a > *b);
}

// The last extension of `nombre`, as a path extension: none for a name without a dot or one that
// only begins with it.
std::string_view extension(std::string_view nombre) {
  // "a.tar.gz" gives "gz", while ".perfil" and "notas" give nothing.
  auto punto = nombre.rfind('.');
  if (punto == std::string_view::npos || punto == 0) return {};
  return nombre.substr(punto + 1);
}

bool igualesSinMayusculas(std::string_view a, std::string_view b) {
  auto minuscula = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // Only the characters of `a` are lowered, so `b` must already be in lower case; that binds the
  // entries of extensionesParciales. Letters outside ASCII are compared as they are.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return minuscula(x) == y; });
}

bool esParcial(std::string_view nombre) {
  auto ext = extension(nombre);
  return std::any_of(extensionesParciales.begin(), extensionesParciales.end(),
                     [&](std::string_view p) { return igualesSinMayusculas(ext, p); });
}

std::string unirRuta(std::string_view carpeta, std::string_view nombre) {
  std::string r(sinBarraFinal(carpeta));
  if (r.empty() || r.back() != '/') r += '/';
  r += nombre;
  return r;
}

}  // namespace

bool esTeclaCopiar(const Evento& evento, const AjustesMotor& ajustes) noexcept {
  // Modifiers outside kModificadoresBase are ignored, but those inside must match exactly: one
  // extra and the key is not taken.
  return ajustes.copiarUltimaDescarga() && evento.tecla == kTeclaCopiarDescarga.tecla &&
         evento.datosUsuario != kMarcaPropia &&
         (evento.modificadores & kModificadoresBase) == kTeclaCopiarDescarga.modificadores;
}

// The creation date decides, and the date added breaks ties, including the tie of two missing
// creation dates. With created 10, 20, 20 and added 5, 7, 9, index 1 beats 0 on creation, then 2
// beats 1 on the date added.
std::optional<std::size_t> elegirMasReciente(std::span<const Candidato> candidatos) {
  if (candidatos.empty()) return std::nullopt;
  std::size_t mejor = 0;
  for (std::size_t i = 1; i < candidatos.size(); ++i) {
    const auto& c = candidatos[i];
    const auto& m = candidatos[mejor];
    if (masTarde(c.creado, m.creado) ||
        (c.creado == m.creado && masTarde(c.agregado, m.agregado))) {
      mejor = i;
    }
  }
  return mejor;
}

ResultadoDescarga buscarMasReciente(const SistemaArchivos& archivos, const UrlArchivo& carpeta) {
  auto listado = archivos.listarCarpeta(carpeta.ruta, /*saltarOcultos=*/true);
  if (listado.error) {
    // Any listing error other than a refused permission is reported as a folder not found.
    return {std::nullopt, *listado.error == ErrorListado::sinPermiso
                              ? EstadoDescarga::sinPermiso
                              : EstadoDescarga::noEncontrada};
  }
  std::vector<Candidato> candidatos;
  std::vector<std::size_t> entradas;  // the listing's index of each candidate
  for (std::size_t i = 0; i < listado.entradas.size(); ++i) {
    const auto& e = listado.entradas[i];
    if (!e.regular || e.oculto || e.nombre.starts_with('.') || esParcial(e.nombre)) continue;
    candidatos.push_back({e.creado, e.agregado});
    entradas.push_back(i);
  }
  auto elegido = elegirMasReciente(candidatos);
  if (!elegido) return {std::nullopt, EstadoDescarga::vacia};
  // Leads back from candidate to listing: if entries 1 and 4 passed the filter, candidate 1 is
  // entry 4.
  const auto& e = listado.entradas[entradas[*elegido]];
  return {UrlArchivo{unirRuta(carpeta.ruta, e.nombre), false}, EstadoDescarga::encontrado};
}

void CopiaDescarga::copiarDescargaReciente() {
  std::optional<UrlArchivo> carpeta;
  std::string nombre;
  if (ajustes_.carpetaDescarga) {
    carpeta = UrlArchivo{*ajustes_.carpetaDescarga, true};
    nombre = ultimoComponente(carpeta->ruta);
  } else {
    auto descargas = archivos_.carpetasDescargas();
    if (!descargas.empty()) carpeta = UrlArchivo{descargas.front(), true};
    nombre = kNombreDescargas;
  }
  // Created on first use and kept, so repeated presses queue their searches one after another.
  if (!colaDescarga_) colaDescarga_ = cola_.crearColaSerie(kColaDescarga);

  // Built here, on the main thread, so that the worker only fills the result and posts.
  auto resultado = std::make_shared<ResultadoDescarga>();
  // The report uses `this`, so it goes through vigencia_, which ties it to this object's life.
  Tarea informar = vigencia_.mientrasViva(
      [this, resultado, nombre] { informarCopia(resultado->estado, resultado->archivo, nombre); });
  // Captures the two services by reference and not `this`, so the worker never touches this
  // object; the services must outlive the task. It is mutable because `informar` is moved out.
  colaDescarga_->publicar([&archivos = archivos_, &cola = cola_, carpeta, resultado,
                           informar = std::move(informar)]() mutable {
    // Without a folder the result keeps its initial state, and the report is posted all the same.
    if (carpeta) *resultado = buscarMasReciente(archivos, *carpeta);
    cola.publicar(std::move(informar));
  });
}

void CopiaDescarga::informarCopia(EstadoDescarga estado, const std::optional<UrlArchivo>& archivo,
                                  std::string_view nombreCarpeta) {
  switch (estado) {
    case EstadoDescarga::encontrado:
      if (!archivo) return;
      portapapeles_.escribirUrls({*archivo});
      globo_.mostrarGlobo(textoCopiado_, ultimoComponente(archivo->ruta));
      return;
    case EstadoDescarga::vacia:
      globo_.mostrarGlobo(conNombre(textos::kNoHayArchivos, nombreCarpeta));
      return;
    case EstadoDescarga::noEncontrada:
      globo_.mostrarGlobo(conNombre(textos::kNoEncuentroCarpeta, nombreCarpeta),
                          textos::kElegilaEnAjustes);
      return;
    case EstadoDescarga::sinPermiso:
      globo_.mostrarGlobo(conNombre(textos::kSinPermiso, nombreCarpeta), textos::kPrivacidad);
      return;
  }
}

// The action keeps a reference, so `copia` must still exist when it runs.
Accion accionCopiarDescargaReciente(CopiaDescarga& copia) {
  constexpr auto kAccion = AccionTecla::copiarDescargaReciente;
  return Accion{std::string(descripcionAccionTecla(kAccion).nombre),
                argumentosAccionTecla(kAccion, {}), [&copia] { copia.copiarDescargaReciente(); }};
}

}  // namespace tramola
