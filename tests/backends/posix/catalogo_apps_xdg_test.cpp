/*
 * Checks how desktop entries become applications, first on text handed straight to the parser and
 * then on real folders. The first test needs no disk, because path and contents both arrive as
 * arguments. The second builds a small tree of folders, lists it through the catalogue and removes
 * it at the end.
 */
#include "backends/posix/catalogo_apps_xdg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tramola::posix {
namespace {

TEST(CatalogoAppsXdg, SoloLasEntradasDeAplicacionesVisibles) {
  struct Caso {
    const char* archivo;
    const char* contenido;
    bool esApp;
  };
  // Each rejected case fails for one reason: a hiding flag, another type, no group header or the
  // wrong extension. The accepted one also carries a comment line and a second group, which must
  // not confuse the parser.
  const Caso casos[] = {
      {"org.gnome.Nautilus.desktop",
       "# comentario\n[Desktop Entry]\nName=Archivos\nType=Application\nIcon=system-file-manager\n"
       "[Desktop Action ventana]\nName=Ventana nueva\n",
       true},
      {"oculta.desktop", "[Desktop Entry]\nType=Application\nName=Oculta\nNoDisplay=true\n", false},
      {"borrada.desktop", "[Desktop Entry]\nType=Application\nName=Borrada\nHidden=true\n", false},
      {"enlace.desktop", "[Desktop Entry]\nType=Link\nName=Enlace\n", false},
      {"fuera.desktop", "Type=Application\nName=Fuera\n", false},  // no entry group
      {"texto.txt", "[Desktop Entry]\nType=Application\nName=Texto\n", false},
  };
  for (const auto& c : casos) {
    auto app =
        leerEntradaEscritorio(std::string("/usr/share/applications/") + c.archivo, c.contenido);
    EXPECT_EQ(app.has_value(), c.esApp) << c.archivo;
  }
  auto a = leerEntradaEscritorio("/x/org.gnome.Nautilus.desktop", casos[0].contenido);
  ASSERT_TRUE(a);
  // The id comes from the path, not the contents: the folder and ".desktop" are dropped.
  EXPECT_EQ(a->bundleId, "org.gnome.Nautilus");
  EXPECT_EQ(a->nombre, "Archivos");  // the action's name does not replace the entry's
  EXPECT_EQ(a->icono, "system-file-manager");
}

TEST(CatalogoAppsXdg, UnaCarpetaMasImportanteTapaLaMismaEntradaYSeOrdenaPorNombre) {
  // The process id keeps test processes running at once out of each other's folders.
  auto base = std::filesystem::temp_directory_path() / ("catalogo-" + std::to_string(getpid()));
  std::filesystem::create_directories(base / "propia");
  std::filesystem::create_directories(base / "sistema");
  auto escribir = [](const std::filesystem::path& p, const std::string& nombre) {
    std::ofstream(p) << "[Desktop Entry]\nType=Application\nName=" << nombre << "\n";
  };
  escribir(base / "propia" / "editor.desktop", "Zeta propia");
  escribir(base / "sistema" / "editor.desktop", "Zeta del sistema");
  escribir(base / "sistema" / "mapas.desktop", "Mapas");
  // Folders go from most to least important, and one that does not exist is skipped without
  // failing.
  CatalogoAppsXdg c(
      {(base / "propia").string(), (base / "sistema").string(), (base / "no-existe").string()});
  auto apps = c.apps();
  // Three files give two entries, since editor.desktop is in both folders and the first one wins.
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].nombre, "Mapas");
  EXPECT_EQ(apps[1].nombre, "Zeta propia");
  EXPECT_EQ(c.app((base / "sistema" / "mapas.desktop").string())->bundleId, "mapas");
  EXPECT_FALSE(c.app((base / "no-existe" / "x.desktop").string()));
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace tramola::posix
