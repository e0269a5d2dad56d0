/*
 * Checks which icon and which rows the menu bar gets for a given EstadoShell. Each table entry
 * goes through barraDe, and its menu is compared as the JSON text that InterfazSim produces. That
 * text carries no action, so a second test reads the rows from filasMenu and compares the actions
 * of the buttons.
 */
#include "app/menu_barra.h"

#include <gtest/gtest.h>

#include "escenario/interfaz_sim.h"

namespace tramola {
namespace {

struct Caso {
  const char* nombre;
  // The third value false goes with the disabled search row, and an empty fourth value leaves the
  // label as "Tramola " with its trailing space.
  EstadoShell estado;
  const char* icono;
  const char* menu;  // the menu as the transcript writes it
};

// The menu as text: the rows in order, their shortcuts and whether they are disabled.
const Caso kCasos[] = {
    {"permisoYVersionPendiente",
     {false, "2.1", true, "1.0"},
     "hand.raised.slash",
     R"([{"boton":"Instalar la versión 2.1…"},{"separador":true},)"
     R"({"boton":"Dar permiso de Accesibilidad…"},{"separador":true},)"
     R"({"atajo":"⌘,","boton":"Ajustes…"},{"boton":"Buscar actualizaciones…"},)"
     R"({"separador":true},{"etiqueta":"Tramola 1.0"},{"atajo":"⌘Q","boton":"Salir"}])"},
    {"versionPendienteConPermiso",
     {true, "2.1", true, "1.0"},
     "arrow.down.circle",
     R"([{"boton":"Instalar la versión 2.1…"},{"separador":true},)"
     R"({"atajo":"⌘,","boton":"Ajustes…"},{"boton":"Buscar actualizaciones…"},)"
     R"({"separador":true},{"etiqueta":"Tramola 1.0"},{"atajo":"⌘Q","boton":"Salir"}])"},
    {"copiaDeDesarrolloSinVersion",
     {true, std::nullopt, false, std::nullopt},
     "hand.draw",
     R"([{"atajo":"⌘,","boton":"Ajustes…"},)"
     R"({"boton":"Buscar actualizaciones…","habilitada":false},)"
     R"({"separador":true},{"etiqueta":"Tramola "},{"atajo":"⌘Q","boton":"Salir"}])"},
};

TEST(MenuBarraTest, IconoYFilasSegunElEstado) {
  for (const auto& c : kCasos) {
    Barra b = barraDe(c.estado);
    EXPECT_EQ(b.icono, c.icono) << c.nombre;
    EXPECT_EQ(escenario::InterfazSim::menuJson(b.menu).dump(), c.menu) << c.nombre;
  }
}

TEST(MenuBarraTest, CadaFilaLlevaSuAccion) {
  auto filas = filasMenu({false, "2.1", true, "1.0"});
  std::vector<AccionMenu> acciones;
  for (const auto& f : filas) {
    // Separators and labels are skipped, so the list below lines up with the buttons alone.
    // buscarActualizaciones is expected twice: the install row and the search row share it.
    if (f.tipo == TipoFilaMenu::boton) acciones.push_back(f.accion);
  }
  EXPECT_EQ(acciones,
            (std::vector{AccionMenu::buscarActualizaciones, AccionMenu::mostrarVentanaPermiso,
                         AccionMenu::mostrarVentanaAjustes, AccionMenu::buscarActualizaciones,
                         AccionMenu::salir}));
}

}  // namespace
}  // namespace tramola
