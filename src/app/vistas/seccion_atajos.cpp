/*
 * Lists the stored file shortcuts as rows and owns the sheet that edits them. Editing and adding
 * both set editando_ and nuevo_ and then go through abrir, which builds an editor from editando_;
 * that editor's close callback comes back to cerrar. A closed editor moves to cerrado_, so a
 * method of it that is still running finishes on a live object. Opening and closing both end by
 * calling alCambiar_.
 */
#include "app/vistas/seccion_atajos.h"

#include "app/vistas/editor_atajo.h"

namespace tramola {

using namespace vista;

SeccionAtajosArchivos::SeccionAtajosArchivos(FacilidadesVistas& f, std::function<void()> alCambiar)
    : f_(f), alCambiar_(std::move(alCambiar)) {}

void SeccionAtajosArchivos::editar(const AtajoArchivo& a) {
  editando_ = a;
  nuevo_ = false;
  abrir();
}

void SeccionAtajosArchivos::agregar() {
  editando_.reset();
  nuevo_ = true;
  abrir();
}

void SeccionAtajosArchivos::abrir() {
  // The old editor is parked in cerrado_, not destroyed, so its key monitor has to be stopped
  // here. The move then destroys whichever editor was parked before.
  if (editor_) editor_->terminarGrabacion();
  cerrado_ = std::move(editor_);
  editor_ = std::make_unique<EditorAtajo>(
      f_, editando_, [this] { cerrar(); }, alCambiar_);
  alCambiar_();
}

void SeccionAtajosArchivos::cerrar() {
  // A second close finds no editor and does nothing, so the change is announced once.
  if (!editor_) return;
  editor_->terminarGrabacion();
  cerrado_ = std::move(editor_);
  editando_.reset();
  nuevo_ = false;
  alCambiar_();
}

Nodo SeccionAtajosArchivos::filaAtajo(const AtajoArchivo& a) {
  auto id = "atajo/" + a.id.texto();
  auto ruta = f_.archivos.expandirTilde(a.ruta);
  bool existe = f_.atajos.destinoExiste(a);

  Nodo etiqueta =
      texto(id + "/teclas", etiquetaVisible(f_.textos, a.mods, a.etiqueta), Estilo::monoespaciado);
  etiqueta.ancho = 54;
  std::vector<Nodo> datos;
  // A missing destination is named by the last part of its expanded path.
  datos.push_back(texto(id + "/nombre",
                        existe ? f_.atajos.nombreDestino(a) : std::string(ultimoComponente(ruta))));
  if (existe && !a.excepto.empty()) {
    std::string apps;
    for (const auto& b : a.excepto) apps += (apps.empty() ? "" : ", ") + nombreApp(f_, b);
    datos.push_back(leyenda(id + "/excepto", "Excepto en " + apps));
  }
  if (!existe) {
    datos.push_back(texto(id + "/falta", "No se encuentra: se movió o se renombró", Estilo::leyenda,
                          Color::rojo));
  }
  Nodo destino = pila(id + "/destino", std::move(datos));
  destino.ayuda = ruta;

  Nodo borrar =
      botonSimbolo(id + "/borrar", "trash", [this, uuid = a.id] { f_.atajos.borrar(uuid); });
  borrar.destructivo = true;
  borrar.ayuda = "Borrar este atajo";
  return hilera(id, {std::move(etiqueta), icono(id + "/icono", f_.espacio.iconoDeArchivo(ruta), 18),
                     std::move(destino), espacio(),
                     boton(id + "/editar", "Editar", [this, a] { editar(a); }), std::move(borrar)});
}

Nodo SeccionAtajosArchivos::describir() {
  std::vector<Nodo> filas;
  for (const auto& a : f_.atajos.lista()) filas.push_back(filaAtajo(a));
  filas.push_back(boton("atajos/agregar", "Agregar atajo…", [this] { agregar(); }));
  filas.push_back(leyenda("atajos/nota", f_.textos.notaAtajos));
  return seccion("atajos", "Atajos a carpetas y archivos", std::move(filas));
}

}  // namespace tramola
