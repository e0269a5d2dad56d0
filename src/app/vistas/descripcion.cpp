/*
 * Builds trees of Nodo values and reads them back as text. The builders take their arguments by
 * value and move them into the node, so a tree owns its strings, callbacks and children. Three
 * readers walk a finished tree depth first, parent before children: comoTexto writes an indented
 * listing through escribir and linea, textosVisibles gathers labels through juntarTextos, and
 * buscar finds a node by id. None of them changes the tree or runs a callback.
 */
#include "app/vistas/descripcion.h"

#include <charconv>

namespace tramola::vista {

// The id is fixed, so a tree holds one window at most if ids are to stay unique.
Nodo ventana(std::string titulo, double ancho, double alto, std::vector<Nodo> hijos) {
  Nodo n{.tipo = Tipo::ventana, .id = "ventana", .etiqueta = std::move(titulo)};
  n.ancho = ancho;
  n.alto = alto;
  n.hijos = std::move(hijos);
  return n;
}

Nodo pestana(std::string id, std::string etiqueta, std::string simbolo,
             std::vector<Nodo> secciones) {
  Nodo n{.tipo = Tipo::pestana, .id = std::move(id), .etiqueta = std::move(etiqueta)};
  n.simbolo = std::move(simbolo);
  n.hijos = std::move(secciones);
  return n;
}

namespace {
// Shared by the containers that need only a label and children; pila and hilera pass an empty
// label.
Nodo contenedor(Tipo t, std::string id, std::string etiqueta, std::vector<Nodo> hijos) {
  Nodo n{.tipo = t, .id = std::move(id), .etiqueta = std::move(etiqueta)};
  n.hijos = std::move(hijos);
  return n;
}
}  // namespace

Nodo seccion(std::string id, std::string encabezado, std::vector<Nodo> filas) {
  return contenedor(Tipo::seccion, std::move(id), std::move(encabezado), std::move(filas));
}
Nodo pila(std::string id, std::vector<Nodo> hijos) {
  return contenedor(Tipo::pila, std::move(id), {}, std::move(hijos));
}
Nodo hilera(std::string id, std::vector<Nodo> hijos) {
  return contenedor(Tipo::hilera, std::move(id), {}, std::move(hijos));
}
Nodo fila(std::string id, std::string etiqueta, std::vector<Nodo> hijos) {
  return contenedor(Tipo::fila, std::move(id), std::move(etiqueta), std::move(hijos));
}

Nodo texto(std::string id, std::string t, Estilo e, Color c) {
  Nodo n{.tipo = Tipo::texto, .id = std::move(id), .etiqueta = std::move(t)};
  n.estilo = e;
  n.color = c;
  return n;
}
Nodo leyenda(std::string id, std::string t) {
  return texto(std::move(id), std::move(t), Estilo::leyenda);
}
// One number sets both sides; the default 0 leaves the size to the renderer.
Nodo simbolo(std::string id, std::string nombre, Color c, double tamano) {
  Nodo n{.tipo = Tipo::simbolo, .id = std::move(id)};
  n.simbolo = std::move(nombre);
  n.color = c;
  n.ancho = n.alto = tamano;
  return n;
}
Nodo icono(std::string id, std::optional<std::string> ruta, double lado) {
  Nodo n{.tipo = Tipo::icono, .id = std::move(id), .ruta = std::move(ruta)};
  n.ancho = n.alto = lado;
  return n;
}
// Spacers carry an empty id, so buscar cannot tell one from another.
Nodo espacio() {
  return Nodo{.tipo = Tipo::espacio};
}

Nodo interruptor(std::string id, std::string etiqueta, bool activo, std::function<void(bool)> f,
                 std::string clave) {
  Nodo n{.tipo = Tipo::interruptor, .id = std::move(id), .etiqueta = std::move(etiqueta)};
  n.activo = activo;
  n.alCambiarBool = std::move(f);
  n.clave = std::move(clave);
  return n;
}
Nodo boton(std::string id, std::string etiqueta, std::function<void()> f) {
  Nodo n{.tipo = Tipo::boton, .id = std::move(id), .etiqueta = std::move(etiqueta)};
  n.alPulsar = std::move(f);
  return n;
}
// The label stays empty on purpose: linea then prints the symbol in brackets instead, and
// juntarTextos adds nothing for this button.
Nodo botonSimbolo(std::string id, std::string simbolo, std::function<void()> f) {
  Nodo n = boton(std::move(id), {}, std::move(f));
  n.simbolo = std::move(simbolo);
  n.sinBorde = true;
  return n;
}

namespace {

// to_chars gives the shortest text that reads back as the same double, whatever the locale: 440
// becomes "440" and 0.5 becomes "0.5". That takes at most 24 characters, so 32 suffice. It writes
// no terminator, hence the string is cut at r.ptr.
std::string numero(double v) {
  char b[32];
  auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

std::string citado(const std::string& s) {
  std::string r;
  r.reserve(s.size() + 2);
  r += '"';
  r += s;
  r += '"';
  return r;
}

const char* nombreEstilo(Estilo e) {
  switch (e) {
    case Estilo::cuerpo:
      return "texto";
    case Estilo::leyenda:
      return "leyenda";
    case Estilo::secundario:
      return "texto secundario";
    case Estilo::monoespaciado:
      return "texto mono";
    case Estilo::titular:
      return "titular";
    case Estilo::titulo:
      return "título";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // when a new style lacks its name.
  return "texto";
}

// Each name brings its own leading space, so the normal colour leaves no gap in the line.
const char* nombreColor(Color c) {
  switch (c) {
    case Color::normal:
      return "";
    case Color::naranja:
      return " naranja";
    case Color::rojo:
      return " rojo";
    case Color::verde:
      return " verde";
    case Color::acento:
      return " acento";
  }
  return "";
}

// The width decides: without one nothing is printed, even if a height is set. 16 by 16 gives "
// 16×16"; a width of 440 with no height gives " 440 ancho".
std::string tamano(const Nodo& n) {
  if (n.ancho <= 0) return {};
  std::string r = " ";
  r += numero(n.ancho);
  if (n.alto > 0) {
    r += "×";
    r += numero(n.alto);
  } else {
    r += " ancho";
  }
  return r;
}

// One node without indentation or line end. The switch writes what is particular to the type, and
// the suffixes after it apply to every type in a fixed order: key, disabled mark, help. Texts are
// compared with this output, so a change in wording or order shows up there.
std::string linea(const Nodo& n) {
  std::string s;
  switch (n.tipo) {
    case Tipo::ventana:
      s = "ventana " + citado(n.etiqueta) + tamano(n);
      break;
    case Tipo::pestana:
      s = "pestaña " + citado(n.etiqueta) + " [" + n.simbolo + "]";
      break;
    case Tipo::seccion:
      s = n.etiqueta.empty() ? "sección" : "sección " + citado(n.etiqueta);
      break;
    case Tipo::pila:
      s = "pila" + tamano(n);
      break;
    case Tipo::hilera:
      s = "hilera";
      break;
    case Tipo::fila:
      s = "fila " + citado(n.etiqueta);
      break;
    case Tipo::texto:
      // An orange caption without a size reads: leyenda naranja "Aviso".
      s = std::string(nombreEstilo(n.estilo)) + nombreColor(n.color) + tamano(n) +
          (n.centrado ? " centrado " : " ") + citado(n.etiqueta);
      break;
    case Tipo::simbolo:
      s = "símbolo " + n.simbolo + nombreColor(n.color) + tamano(n);
      break;
    case Tipo::icono:
      s = "icono" + tamano(n) + (n.ruta ? " " + *n.ruta : std::string(" (ninguno)"));
      break;
    case Tipo::espacio:
      s = "espacio";
      break;
    case Tipo::interruptor:
      s = std::string(n.activo ? "[x] " : "[ ] ") + citado(n.etiqueta);
      break;
    case Tipo::deslizador:
      // From 0 to 1 in steps of 0.1, now at 0.5, the numbers read 0…1 paso 0.1 and = 0.5, with the
      // two end labels between them.
      s = "deslizador " + citado(n.etiqueta) + " " + numero(n.minimo) + "…" + numero(n.maximo) +
          " paso " + numero(n.paso) + " " + citado(n.etiquetaMinimo) + "…" +
          citado(n.etiquetaMaximo) + " = " + numero(n.real) + tamano(n);
      break;
    case Tipo::selector:
      s = std::string(n.radio ? "radio " : "menú ") + citado(n.etiqueta) + " = " +
          std::to_string(n.entero);
      break;
    case Tipo::boton:
      s = "botón " + (n.etiqueta.empty() ? "[" + n.simbolo + "]" : citado(n.etiqueta));
      if (n.sinBorde) s += " sin borde";
      if (n.destructivo) s += " destructivo";
      if (n.prominente) s += " prominente";
      if (n.tecla == TeclaBoton::retorno) s += " ↩";
      if (n.tecla == TeclaBoton::escape) s += " esc";
      break;
  }
  if (!n.clave.empty()) s += " → " + n.clave;
  if (!n.habilitado) s += " (deshabilitado)";
  if (!n.ayuda.empty()) s += " ayuda " + citado(n.ayuda);
  return s;
}

// Two spaces per level. Options are not nodes, so they are written here, one level deeper than
// their selector and before any children.
void escribir(const Nodo& n, int profundidad, std::string& out) {
  out.append(static_cast<std::size_t>(profundidad) * 2, ' ');
  out += linea(n);
  out += '\n';
  for (const auto& o : n.opciones) {
    out.append(static_cast<std::size_t>(profundidad + 1) * 2, ' ');
    // The mark follows the value, not the position: if no option has the value in entero, none is
    // marked.
    out += (o.valor == n.entero ? "(•) " : "( ) ") + citado(o.etiqueta) + "\n";
  }
  for (const auto& h : n.hijos) escribir(h, profundidad + 1, out);
}

// Empty labels are skipped, while option labels go in as they are. Symbol names and settings keys
// are not gathered.
void juntarTextos(const Nodo& n, std::vector<std::string>& out) {
  if (!n.etiqueta.empty()) out.push_back(n.etiqueta);
  if (!n.etiquetaMinimo.empty()) out.push_back(n.etiquetaMinimo);
  if (!n.etiquetaMaximo.empty()) out.push_back(n.etiquetaMaximo);
  for (const auto& o : n.opciones) out.push_back(o.etiqueta);
  for (const auto& h : n.hijos) juntarTextos(h, out);
}

}  // namespace

std::string comoTexto(const Nodo& raiz) {
  std::string out;
  escribir(raiz, 0, out);
  return out;
}

// The result points into raiz, so it is good only while that tree lives and its vectors of
// children are not altered. With a repeated id, the parent wins over its descendants and an
// earlier branch over a later one.
const Nodo* buscar(const Nodo& raiz, std::string_view id) {
  if (raiz.id == id) return &raiz;
  for (const auto& h : raiz.hijos) {
    if (const auto* n = buscar(h, id)) return n;
  }
  return nullptr;
}

std::vector<std::string> textosVisibles(const Nodo& raiz) {
  std::vector<std::string> out;
  juntarTextos(raiz, out);
  return out;
}

}  // namespace tramola::vista
