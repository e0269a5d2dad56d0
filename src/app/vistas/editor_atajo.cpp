/*
 * Holds the working copy of one file shortcut while its sheet is open and turns it into a stored
 * one on saving. Recording installs a key monitor whose presses reach teclaGrabada, which cancels,
 * refuses the press and keeps listening, or accepts it, fills in the combination and its warnings
 * and stops. The sheet's actions change the same fields and announce it through alCambiar_, and
 * describir builds the sheet from them. Nothing reaches the shortcut store before guardarEditor,
 * so cancelling has nothing to undo.
 */
#include "app/vistas/editor_atajo.h"

#include <algorithm>
#include <array>
#include <utility>

#include "accessibility/finder_navegador.h"
#include "engine/despacho_teclas.h"
#include "engine/teclas.h"
#include "platform/teclado.h"

namespace tramola {
namespace {

using namespace vista;

bool esFlecha(std::int32_t tecla) {
  return tecla == KEY_LEFT || tecla == KEY_RIGHT || tecla == KEY_UP || tecla == KEY_DOWN;
}

constexpr std::string_view kAvisoVentanas =
    "Esa combinación acomoda ventanas (Ajustes › Teclado › Ventanas): el atajo no va a actuar.";

}  // namespace

std::string combinacionVisible(const Textos& t, Modificadores modificadores,
                               std::string_view nombre) {
  return escribirCombinacion(modificadores, nombre, t.estiloTeclas);
}

std::string etiquetaVisible(const Textos& t, Modificadores modificadores,
                            std::string_view guardada) {
  // A Mac label is shown as stored. Elsewhere one pass over kSimbolosModificadores peels the
  // symbols off the front, so two symbols before D leave just D when they stand in the table's
  // order. Testing the modifier as well keeps a key name that merely starts like a symbol whole.
  if (t.estiloTeclas == EstiloTeclas::mac) return std::string(guardada);
  std::string_view nombre = guardada;
  for (const auto& s : kSimbolosModificadores) {
    if ((modificadores & s.modificador) && nombre.starts_with(s.texto)) {
      nombre.remove_prefix(s.texto.size());
    }
  }
  return escribirCombinacion(modificadores, nombre, t.estiloTeclas);
}

EditorAtajo::EditorAtajo(FacilidadesVistas& f, std::optional<AtajoArchivo> original,
                         std::function<void()> cerrar, std::function<void()> alCambiar)
    : f_(f),
      original_(std::move(original)),
      cerrar_(std::move(cerrar)),
      alCambiar_(std::move(alCambiar)) {
  // Without an original tecla_ stays empty, which blocks saving until a combination is recorded.
  if (original_) {
    tecla_ = original_->tecla;
    mods_ = original_->mods;
    etiqueta_ = original_->etiqueta;
    ruta_ = original_->ruta;
    excepto_ = original_->excepto;
  }
}

EditorAtajo::~EditorAtajo() {
  // The monitor's callback uses this object, so it goes before any member does; by member order
  // alone aviso_ would be destroyed first.
  monitor_.reset();
}

void EditorAtajo::empezarGrabacion() {
  aviso_.clear();
  grabando_ = true;
  // Drops an earlier monitor before asking for the new one; assignment alone would install the
  // second with the first still in place.
  monitor_.reset();
  monitor_ = f_.monitorTeclas.instalar([this](const TeclaPulsada& t) { teclaGrabada(t); });
  alCambiar_();
}

void EditorAtajo::terminarGrabacion() {
  // Dropping the handle removes the monitor.
  monitor_.reset();
  // Callers come here whether or not a recording is running, so the change is announced only when
  // one was.
  bool estaba = grabando_;
  grabando_ = false;
  if (estaba) alCambiar_();
}

void EditorAtajo::teclaGrabada(const TeclaPulsada& t) {
  Modificadores m = t.modificadores & kModificadoresBase;
  // On the keys esTeclaFuncion accepts, Fn is dropped: Fn with such a key and nothing else leaves
  // m at 0 and is refused below.
  if ((t.modificadores & kFn) && !esTeclaFuncion(t.tecla)) m |= kFn;
  if (t.tecla == KEY_ESC && m == 0) {
    terminarGrabacion();
    return;
  }
  // kMayus alone is not enough. The return leaves grabando_ and the monitor as they are, so the
  // next press gets another try.
  if ((m & (kFn | kSuper | kAlt | kCtrl)) == 0) {
    aviso_ = f_.textos.avisoSinModificador;
    alCambiar_();
    return;
  }
  tecla_ = t.tecla;
  mods_ = m;
  // Written in the default style, not the running system's; etiquetaVisible converts it for
  // display. It must be set before avisos runs, which reads etiqueta_.
  etiqueta_ = escribirCombinacion(m, nombreTecla(t.tecla, t.caracteres));

  std::vector<std::string_view> sugeridas;
  if (t.tecla == KEY_D && m == (kSuper | kMayus)) sugeridas.push_back(kBundleFinder);
  if (t.tecla == KEY_T && m == (kSuper | kMayus)) {
    sugeridas.assign(navegadores().begin(), navegadores().end());
  }
  // Adds to what the user already chose and skips identifiers that are there, so recording the
  // same combination twice adds nothing new.
  for (auto id : sugeridas) {
    if (std::find(excepto_.begin(), excepto_.end(), id) == excepto_.end()) {
      excepto_.emplace_back(id);
    }
  }

  std::string aviso;
  for (const auto& a : avisos(t.tecla, m)) {
    if (!aviso.empty()) aviso += '\n';
    aviso += a;
  }
  aviso_ = std::move(aviso);
  monitor_.reset();
  grabando_ = false;
  alCambiar_();
}

// The first chain gives at most one warning, and the arrow check and the duplicate search at most
// one each, so up to three come back. The key of kTeclaArroba does not reach the later branches of
// the chain, even with other modifiers.
std::vector<std::string> EditorAtajo::avisos(std::int32_t tecla, Modificadores m) const {
  std::vector<std::string> r;
  auto& a = f_.ajustes;
  const auto& t = f_.textos;
  std::string etiqueta = etiquetaVisible(t, m, etiqueta_);
  std::string sistema = etiqueta + t.avisoSistema;
  if (tecla == kTeclaArroba.tecla) {
    if (m == kTeclaArroba.modificadores) {
      r.push_back(a.command2Arroba.valor() ? t.avisoArroba : sistema);
    }
  } else if (tecla == kTeclaCopiarDescarga.tecla && m == kTeclaCopiarDescarga.modificadores &&
             a.copiarUltimaDescarga.valor()) {
    r.push_back(t.avisoDescarga);
  } else if (m == kSuper) {
    r.push_back(sistema);
  }
  if (a.atajosVentanas.valor() && esFlecha(tecla) &&
      m == derivarMascaraVentanas(a.atajosVentanasTeclas.valor())) {
    r.emplace_back(kAvisoVentanas);
  }
  for (const auto& otro : f_.atajos.lista()) {
    if (otro.tecla != tecla || otro.mods != m) continue;
    // The shortcut being edited would otherwise clash with itself when its own combination is
    // recorded again.
    if (original_ && otro.id == original_->id) continue;
    r.push_back(etiqueta + " ya abre " +
                f_.archivos.nombreVisible(f_.archivos.expandirTilde(otro.ruta)) +
                ". Si guardás, ese atajo se reemplaza.");
    break;
  }
  return r;
}

void EditorAtajo::elegirDestino() {
  PedidoDestino pedido{.boton = "Elegir",
                       .mensaje = "Elegí la carpeta o el archivo que abre el atajo"};
  // The panel starts in the folder that holds the current destination: "~/Docs/a.txt" gives
  // "~/Docs", "/etc" gives "/", and a name without a slash gives ".".
  if (!ruta_.empty()) {
    auto barra = ruta_.find_last_of('/');
    pedido.carpetaInicial = barra == std::string::npos ? std::string(".")
                            : barra == 0               ? std::string("/")
                                                       : ruta_.substr(0, barra);
  }
  if (auto elegida = f_.panel.elegirDestino(pedido)) {
    ruta_ = *elegida;
    alCambiar_();
  }
}

void EditorAtajo::agregarApp() {
  auto ruta =
      f_.panel.elegirApp(PedidoApp{.boton = "Agregar", .carpetaInicial = f_.textos.carpetaApps});
  if (!ruta) return;
  auto id = identificadorDeApp(f_, *ruta);
  if (!id || std::find(excepto_.begin(), excepto_.end(), *id) != excepto_.end()) return;
  excepto_.push_back(*id);
  alCambiar_();
}

void EditorAtajo::quitarApp(const std::string& bundleId) {
  auto fin = std::remove(excepto_.begin(), excepto_.end(), bundleId);
  if (fin == excepto_.end()) return;
  excepto_.erase(fin, excepto_.end());
  alCambiar_();
}

void EditorAtajo::guardarEditor() {
  if (!tecla_) return;
  AtajoArchivo a;
  if (original_) {
    // Starting from the original keeps its id and any field this sheet does not edit.
    a = *original_;
  } else {
    a.id = Uuid::nuevo();
  }
  a.tecla = *tecla_;
  a.mods = mods_;
  a.etiqueta = etiqueta_;
  a.ruta = ruta_;
  a.excepto = excepto_;
  f_.atajos.guardar(a);
  cerrar_();
}

void EditorAtajo::cancelar() {
  terminarGrabacion();
  cerrar_();
}

Nodo EditorAtajo::describir() {
  std::vector<Nodo> hijos;
  hijos.push_back(texto("titulo", original_ ? "Editar atajo" : "Nuevo atajo", Estilo::titular));

  std::string combinacion = grabando_           ? "Apretá la combinación…"
                            : etiqueta_.empty() ? "Sin elegir"
                                                : etiquetaVisible(f_.textos, mods_, etiqueta_);
  hijos.push_back(fila("teclas", "Teclas",
                       {texto("combinacion", combinacion, Estilo::monoespaciado,
                              grabando_ ? Color::naranja : Color::normal),
                        grabando_ ? boton("grabar", "Cancelar", [this] { terminarGrabacion(); })
                                  : boton("grabar", "Grabar", [this] { empezarGrabacion(); })}));
  if (!aviso_.empty()) hijos.push_back(texto("aviso", aviso_, Estilo::leyenda, Color::naranja));

  std::vector<Nodo> abre;
  if (!ruta_.empty()) {
    abre.push_back(icono("icono", f_.espacio.iconoDeArchivo(f_.archivos.expandirTilde(ruta_)), 16));
    Nodo nombre = texto("destino", f_.archivos.nombreVisible(ruta_));
    nombre.ayuda = ruta_;
    abre.push_back(std::move(nombre));
  } else {
    abre.push_back(texto("destino", "Sin elegir"));
  }
  abre.push_back(boton("elegir", "Elegir…", [this] { elegirDestino(); }));
  hijos.push_back(fila("abre", "Abre", std::move(abre)));

  std::vector<Nodo> apps;
  apps.push_back(
      texto("excepto", "No actúa en estas apps (ahí la combinación hace lo de siempre):"));
  for (std::size_t i = 0; i < excepto_.size(); ++i) {
    const auto& id = excepto_[i];
    auto n = std::to_string(i);
    // The button's lambda copies the identifier, since quitarApp shifts the vector's elements
    // while comparing them with its argument.
    apps.push_back(hilera("app" + n, {texto("app" + n + "/nombre", nombreApp(f_, id)), espacio(),
                                      botonSimbolo("app" + n + "/quitar", "minus.circle",
                                                   [this, id] { quitarApp(id); })}));
  }
  apps.push_back(boton("agregar", "Agregar app…", [this] { agregarApp(); }));
  hijos.push_back(pila("apps", std::move(apps)));

  // The local node hides the method's name, hence the this-> in its callback.
  Nodo cancelar = boton("cancelar", "Cancelar", [this] { this->cancelar(); });
  cancelar.tecla = TeclaBoton::escape;
  Nodo guardar = boton("guardar", "Guardar", [this] { guardarEditor(); });
  guardar.tecla = TeclaBoton::retorno;
  guardar.habilitado = tecla_.has_value() && !ruta_.empty();
  hijos.push_back(hilera("botones", {espacio(), std::move(cancelar), std::move(guardar)}));

  Nodo raiz = pila("editor", std::move(hijos));
  raiz.ancho = 440;
  return raiz;
}

}  // namespace tramola
