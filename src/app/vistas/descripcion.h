#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A window described as data: what a renderer walks to build the real controls, and what the
// tests read as text. A description is rebuilt from the models whenever one of them changes;
// a row whose condition is false is simply not in it. Controls carry their actions as callbacks
// that write through the models at once.
namespace tramola::vista {

// How a text is drawn. The renderer maps these to the toolkit's fonts and colours.
enum class Estilo {
  cuerpo,         // the body font, primary colour
  leyenda,        // caption font, secondary (dimmed) colour
  secundario,     // body font, secondary colour
  monoespaciado,  // body font, monospaced design
  titular,        // headline font
  titulo,         // large bold title
};

enum class Color { normal, naranja, rojo, verde, acento };

enum class Tipo {
  ventana,      // hijos: pestañas, or the content of a single-page window
  pestana,      // etiqueta, simbolo; hijos: secciones
  seccion,      // etiqueta: the header ("" for none); hijos: rows
  pila,         // hijos in a vertical stack
  hilera,       // hijos side by side
  fila,         // a labelled row: etiqueta on the leading side, hijos on the trailing side
  texto,        // etiqueta
  simbolo,      // simbolo: a symbol name of the platform's set
  icono,        // ruta: an image file or an icon-theme name; none draws an empty square
  espacio,      // flexible space
  interruptor,  // etiqueta, activo, alCambiarBool
  deslizador,   // etiqueta, real, minimo, maximo, paso, etiquetaMinimo, etiquetaMaximo
  selector,     // etiqueta, opciones, entero (the chosen value), radio or pop-up
  boton,        // etiqueta or simbolo, alPulsar
};

struct Opcion {
  std::string etiqueta{};
  std::int64_t valor = 0;
};

// Which standard key presses a button.
enum class TeclaBoton { ninguna, retorno, escape };

struct Nodo {
  Tipo tipo = Tipo::texto;
  // Stable within a window: the renderer keeps a control across rebuilds by it.
  std::string id{};
  std::string etiqueta{};
  std::string simbolo{};
  std::optional<std::string> ruta{};
  std::string ayuda{};  // hover help
  Estilo estilo = Estilo::cuerpo;
  Color color = Color::normal;
  bool habilitado = true;
  bool sinBorde = false;
  bool destructivo = false;
  bool prominente = false;
  bool centrado = false;  // a text centred rather than leading-aligned
  bool radio = false;     // a selector drawn as a radio group instead of a pop-up
  TeclaBoton tecla = TeclaBoton::ninguna;
  double ancho = 0;  // points; 0 for the renderer's choice
  double alto = 0;
  std::string clave{};  // the settings key a control writes, for the tests and the log

  bool activo = false;
  double real = 0;
  double minimo = 0;
  double maximo = 0;
  double paso = 0;
  std::string etiquetaMinimo{};
  std::string etiquetaMaximo{};
  std::int64_t entero = 0;
  std::vector<Opcion> opciones{};

  std::function<void(bool)> alCambiarBool{};
  std::function<void(double)> alCambiarReal{};
  std::function<void(std::int64_t)> alCambiarEntero{};
  std::function<void()> alPulsar{};

  std::vector<Nodo> hijos{};
};

// Builders, so that a view reads like its table.
Nodo ventana(std::string titulo, double ancho, double alto, std::vector<Nodo> hijos);
Nodo pestana(std::string id, std::string etiqueta, std::string simbolo,
             std::vector<Nodo> secciones);
Nodo seccion(std::string id, std::string encabezado, std::vector<Nodo> filas);
Nodo pila(std::string id, std::vector<Nodo> hijos);
Nodo hilera(std::string id, std::vector<Nodo> hijos);
Nodo fila(std::string id, std::string etiqueta, std::vector<Nodo> hijos);
Nodo texto(std::string id, std::string t, Estilo e = Estilo::cuerpo, Color c = Color::normal);
Nodo leyenda(std::string id, std::string t);
Nodo simbolo(std::string id, std::string nombre, Color c = Color::normal, double tamano = 0);
Nodo icono(std::string id, std::optional<std::string> ruta, double lado);
Nodo espacio();
Nodo interruptor(std::string id, std::string etiqueta, bool activo, std::function<void(bool)> f,
                 std::string clave = {});
Nodo boton(std::string id, std::string etiqueta, std::function<void()> f);
Nodo botonSimbolo(std::string id, std::string simbolo, std::function<void()> f);

// The window as text, one line per node, indented by depth: what the tests compare with the
// tables of texts and controls. Callbacks are left out; the written key follows "→".
std::string comoTexto(const Nodo& raiz);

// The first node, depth first, whose id is `id`; nullptr when there is none.
const Nodo* buscar(const Nodo& raiz, std::string_view id);
// Every text a user can read in the tree (labels, texts, options), depth first.
std::vector<std::string> textosVisibles(const Nodo& raiz);

}  // namespace tramola::vista
