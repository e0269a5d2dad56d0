/*
 * Checks that the simulated file system derives folders from a flat list of entries, with no
 * folder having to be declared before the files in it. One list is queried by listing and by type,
 * and the permission refusal is added last because it changes what the same folder answers.
 */
#include "backends/sim/archivos_sim.h"

#include <gtest/gtest.h>

namespace tramola::sim {
namespace {

EntradaSim entrada(std::string ruta, bool carpeta = false,
                   std::optional<std::int64_t> creado = {}) {
  EntradaSim e;
  e.ruta = std::move(ruta);
  e.carpeta = carpeta;
  e.creado = creado;
  return e;
}

TEST(ArchivosSim, UnaCarpetaListaSusHijosDirectosEnElOrdenDeLaLista) {
  ArchivosSim a;
  a.home = "/Users/ana";
  // "Fotos" comes first in the listing because the photo's path already implies it, and takes its
  // date, 3, from the later entry of its own.
  a.entradas = {
      entrada("/Users/ana/Fotos/2025/playa.jpg"),  // Fotos exists by holding it …
      entrada("/Users/ana/notas.txt", false, 7),  entrada("/Users/ana/.zshrc"),
      entrada("/Users/ana/Fotos", true, 3),  // … and its own entry, later, gives its dates
      entrada("/Users/ana/Fotos/2025/mar.jpg"),
  };
  auto l = a.listarCarpeta("/Users/ana/", false);
  ASSERT_FALSE(l.error);
  ASSERT_EQ(l.entradas.size(), 3u);
  EXPECT_EQ(l.entradas[0], (EntradaCarpeta{"Fotos", false, false, 3, std::nullopt}));
  EXPECT_EQ(l.entradas[1], (EntradaCarpeta{"notas.txt", true, false, 7, std::nullopt}));
  EXPECT_EQ(l.entradas[2], (EntradaCarpeta{".zshrc", true, true, std::nullopt, std::nullopt}));
  // Without the final slash the folder is the same; skipping hidden entries removes ".zshrc" and
  // leaves two.
  EXPECT_EQ(a.listarCarpeta("/Users/ana", true).entradas.size(), 2u);

  auto fotos = a.listarCarpeta("/Users/ana/Fotos", true).entradas;
  ASSERT_EQ(fotos.size(), 1u);  // 2025 once, though two entries lie in it
  EXPECT_EQ(fotos[0].nombre, "2025");
  EXPECT_FALSE(fotos[0].regular);

  EXPECT_EQ(a.listarCarpeta("/", true).entradas.at(0).nombre, "Users");
  // "Fo" begins the name "Fotos" but is no folder: paths match by whole components, not by their
  // first letters.
  EXPECT_EQ(a.listarCarpeta("/Users/ana/Fo", true).error, ErrorListado::noEncontrada);
  EXPECT_EQ(a.listarCarpeta("/Users/ana/notas.txt", true).error, ErrorListado::noEncontrada);
  EXPECT_EQ(a.tipoDe("/Users/ana/Fotos/2025"), TipoEntrada::carpeta);
  EXPECT_EQ(a.tipoDe("/Users/ana/notas.txt"), TipoEntrada::archivo);
  EXPECT_EQ(a.tipoDe("/Users/ana/Fo"), TipoEntrada::ninguna);
  EXPECT_EQ(a.tipoDe("/Users/usuario/Downloads"), TipoEntrada::carpeta);  // Downloads, empty

  // The refused path has a final slash and the request has none, and they must still match.
  a.sinPermiso = {"/Users/ana/Fotos/"};
  EXPECT_EQ(a.listarCarpeta("/Users/ana/Fotos", true).error, ErrorListado::sinPermiso);
}

}  // namespace
}  // namespace tramola::sim
