// What the data-control clipboard offers for files, type by type.
#include <gtest/gtest.h>

#include "backends/linux/wayland/comun/portapapeles_data_control.h"

namespace tramola::linux_ {
namespace {

TEST(TextoPortapapeles, CadaRutaEsUnaPalabraDeShell) {
  struct Caso {
    std::string ruta;
    std::optional<std::string> palabra;
  };
  const Caso casos[] = {
      {"/tmp/informe.pdf", "/tmp/informe.pdf"},
      {"/tmp/un informe.pdf", "'/tmp/un informe.pdf'"},
      {"/tmp/l'arbre", R"('/tmp/l'\''arbre')"},
      {"/tmp/$(rm -rf ~)", "'/tmp/$(rm -rf ~)'"},
      // A newline pasted raw would run what follows it.
      {"/tmp/a\nb", R"($'/tmp/a\nb')"},
      {"/tmp/a\x1b[31m", R"($'/tmp/a\033[31m')"},
      {"/tmp/canción", "'/tmp/canción'"},
      // C1 controls are two bytes in UTF-8, each escaped.
      {"/tmp/a\xc2\x9b", R"($'/tmp/a\302\233')"},
      // No text names a file whose name is not UTF-8.
      {"/tmp/\xff", std::nullopt},
      {"/tmp/\xc3", std::nullopt},
      {"/tmp/\xed\xa0\x80", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ruta);
    EXPECT_EQ(PortapapelesDataControl::textoParaPegar({{c.ruta, false}}), c.palabra);
  }
  EXPECT_EQ(PortapapelesDataControl::textoParaPegar({{"/a", false}, {"/b c", true}}), "/a '/b c'");
}

TEST(TextoPortapapeles, LosTiposDeLosArchivos) {
  auto c = PortapapelesDataControl::contenidos({{"/tmp/a b", false}, {"/tmp/d", true}});
  EXPECT_EQ(c["text/uri-list"], "file:///tmp/a%20b\r\nfile:///tmp/d/\r\n");
  EXPECT_EQ(c["x-special/gnome-copied-files"], "copy\nfile:///tmp/a%20b\nfile:///tmp/d/");
  EXPECT_EQ(c["text/plain;charset=utf-8"], "'/tmp/a b' /tmp/d");
  // Without text the URL types still paste the files.
  auto sinTexto = PortapapelesDataControl::contenidos({{"/tmp/\xff", false}});
  EXPECT_FALSE(sinTexto.contains("text/plain;charset=utf-8"));
  EXPECT_EQ(sinTexto["text/uri-list"], "file:///tmp/%FF\r\n");
}

}  // namespace
}  // namespace tramola::linux_
