/*
 * Feeds argument lists to a small command built on the option reader and compares what its
 * handlers saw, the status and both streams. The handlers append to one string, so the order of
 * the calls is checked along with their values. No status means that reading went through and the
 * command may go on; 0 means that help was printed and 2 that the arguments were refused.
 */
#include "main/lector_opciones.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tramola {
namespace {

// Serves both as the expectation in the table and as the result `correr` returns.
struct Caso {
  const char* nombre;
  std::vector<std::string> args;
  std::optional<int> estado;
  std::string leido;  // what the options and words saw, in order
  std::string error;  // the first line on the error stream
};

// A command with a flag, an option with a value (refusing "malo"), and words of which the first
// is a key: after it, a word beginning with a dash is a word.
Caso correr(const Caso& c, std::string& out) {
  Caso r{c.nombre, c.args, std::nullopt, "", ""};
  LectorOpciones lector("prueba", "Uso: prueba\n");
  lector.bandera("--ya", [&] { r.leido += "[ya]"; })
      .conValor("--con",
                [&](const std::string& v) -> std::string {
                  // A non-empty return refuses the value, and its text follows the program's name
                  // in the error; an empty one accepts it.
                  if (v == "malo") return "no se admite " + v;
                  r.leido += "[con " + v + "]";
                  return {};
                })
      .palabras(
          [&](const std::string& p) {
            r.leido += "<" + p + ">";
            return std::string();
          },
          1);
  std::ostringstream o, e;
  r.estado = lector.leer(c.args, o, e);
  out = o.str();
  // With no newline, find gives npos and substr keeps the whole text, so an empty error stream
  // yields an empty string.
  r.error = e.str().substr(0, e.str().find('\n'));
  return r;
}

TEST(LectorOpciones, LeeCadaFormaDeUnaOpcionYRechazaElMalUsoConElUso) {
  // Only the first equals sign splits: `--con=x=y` gives the value "x=y". A dash after the first
  // word is plain text, as in `k -1 --ya`, yet `-h` there still asks for help.
  const Caso casos[] = {
      {"opciones y palabras", {"--ya", "--con", "v", "a"}, std::nullopt, "[ya][con v]<a>", ""},
      {"el valor tras un igual", {"--con=x=y"}, std::nullopt, "[con x=y]", ""},
      {"el valor siguiente aunque empiece con guion",
       {"--con", "-1"},
       std::nullopt,
       "[con -1]",
       ""},
      {"tras el doble guion todo es palabra", {"--", "--ya", "-h"}, std::nullopt, "<--ya><-h>", ""},
      {"tras la primera palabra un guion es palabra",
       {"k", "-1", "--ya"},
       std::nullopt,
       "<k><-1><--ya>",
       ""},
      {"la ayuda en cualquier lugar", {"k", "x", "-h"}, 0, "", ""},
      {"la ayuda antes que un error", {"--nada", "--help"}, 0, "", ""},
      {"opcion desconocida",
       {"--nada"},
       2,
       "",
       "prueba: opción desconocida \"--nada\" (para una palabra que empieza con \"-\", poner -- "
       "antes)"},
      {"un guion solo es una opcion", {"-"}, 2, "", "prueba: opción desconocida \"-\""},
      {"una bandera no lleva valor", {"--ya=1"}, 2, "", "prueba: opción desconocida \"--ya=1\""},
      {"falta el valor al final", {"--con"}, 2, "", "prueba: falta el valor de --con"},
      {"un valor vacio falta", {"--con="}, 2, "", "prueba: falta el valor de --con"},
      {"el valor rechazado dice por que", {"--con", "malo"}, 2, "", "prueba: no se admite malo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::string out;
    auto r = correr(c, out);
    EXPECT_EQ(r.estado, c.estado);
    // When reading stops early, handlers may already have run for earlier arguments, so what they
    // saw is not compared.
    if (c.estado == std::nullopt) {
      EXPECT_EQ(r.leido, c.leido);
    }
    EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
    // The usage goes to standard output just when it was asked for; after a misuse that stream
    // stays empty.
    EXPECT_EQ(out, c.estado == 0 ? "Uso: prueba\n" : "");
  }
}

TEST(LectorOpciones, SinPalabrasCadaPalabraSobraYElErrorTerminaEnElUso) {
  LectorOpciones lector("prueba sola", "Uso: prueba sola\n");
  std::ostringstream out, err;
  EXPECT_EQ(lector.leer({"x"}, out, err), 2);
  // Compared whole to fix the layout: the error, a blank line, then the usage.
  EXPECT_EQ(err.str(), "prueba sola: no lleva argumentos (sobra \"x\")\n\nUso: prueba sola\n");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tramola
