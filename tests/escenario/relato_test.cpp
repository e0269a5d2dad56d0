#include "escenario/relato.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "escenario/escenario.h"

namespace tramola::escenario {
namespace {

std::string contar(const std::string& escenario, Formato formato = Formato::relato) {
  Opciones o;
  o.formato = formato;
  std::ostringstream salida, errores;
  EXPECT_EQ(ejecutar(escenario, salida, errores, o), kTerminado) << errores.str();
  return salida.str();
}

// Headings, a tap told as one step, a swipe Tramola leaves alone, a key it lets through, a change
// of settings that says nothing, and what comes of a step a while later with its own time.
TEST(Relato, CadaPasoEnPalabrasYDebajoLoQueHizoTramola) {
  const std::string escenario = R"({
    "escritorio": {"apps": [{"pid": 300, "bundle": "com.ejemplo.Editor", "nombre": "Editor"}]},
    "pasos": [
      {"t": 1, "parte": "Toques"},
      {"t": 1, "cuadro": [[0.4, 0.5], [0.5, 0.5], [0.6, 0.5]]},
      {"t": 1.2, "cuadro": []},
      {"t": 2, "gesto": {"desde": [[0.6, 0.5], [0.7, 0.5]], "hasta": [[0.3, 0.5], [0.4, 0.5]],
                          "duracion": 0.5}},
      {"t": 3, "parte": "Teclas"},
      {"t": 3, "tecla": {"codigo": 53, "banderas": 131072}},
      {"t": 3.5, "tecla": {"codigo": 2, "banderas": 786432}},
      {"t": 4, "ajuste": {"clave": "gestoBrillo", "valor": false}},
      {"t": 5, "trackpads": 2}
    ],
    "fin": 16})";
  EXPECT_EQ(contar(escenario),
            "Al arrancar\n"
            "───────────\n"
            "  0 s       → registro: escuchando 1 trackpad(s)\n"
            "  0 s       → registro: escuchando el teclado\n"
            "\n"
            "Toques\n"
            "──────\n"
            "  1 s       tres dedos tocan el trackpad y se levantan en 0,2 s\n"
            "            → click del medio\n"
            "  2 s       dos dedos se deslizan hacia la izquierda en 0,5 s\n"
            "            → nada\n"
            "\n"
            "Teclas\n"
            "──────\n"
            "  3 s       aprieta ⇧Esc con Editor adelante\n"
            "            → nada: sigue de largo hacia la aplicación\n"
            "  3,5 s     aprieta ⌃⌥D con Editor adelante\n"
            "            → se queda con la tecla: no llega a la aplicación\n"
            "            → busca la descarga más reciente\n"
            "            → muestra el globo «No hay archivos en Descargas»\n"
            "  4 s       cambia el ajuste gestoBrillo a false\n"
            "  5 s       quedan 2 trackpads conectados\n"
            "  10 s      → registro: escuchando 2 trackpad(s)\n");
  // The transcript keeps the headings as lines of their own.
  EXPECT_NE(contar(escenario, Formato::json).find(R"({"t":1.0,"que":"parte","titulo":"Toques"})"),
            std::string::npos);
}

// The demonstration told: one heading per part, and none of the internal lines.
TEST(Relato, LaDemostracionSeCuentaSinLineasInternas) {
  std::ostringstream salida, errores;
  Opciones o;
  o.formato = Formato::relato;
  ASSERT_EQ(ejecutarArchivo(std::string(TRAMOLA_EJEMPLOS) + "/demo.json", salida, errores, o),
            kTerminado)
      << errores.str();
  const std::string relato = salida.str();
  for (const char* esperado :
       {"Gestos en el trackpad\n", "Ventanas con el teclado\n", "Despierta con la tapa cerrada\n",
        "  12 s      tres dedos tocan el trackpad y se levantan en 0,15 s\n"
        "            → click del medio\n",
        "→ volumen + (3 veces)\n", "aprieta ⌃⌥← con Editor adelante\n",
        "→ la ventana de adelante pasa a la mitad izquierda\n",
        "aprieta Esc con Actualizador adelante\n",
        "→ copia al portapapeles /Users/ana/Downloads/fotos.zip\n"}) {
    EXPECT_NE(relato.find(esperado), std::string::npos) << esperado << "\n" << relato;
  }
  // The trackpads that can be read only from 3 s on are told in words, not by the framework's name.
  EXPECT_EQ(relato.rfind("Al arrancar\n───────────\n  0 s       → los trackpads todavía no se "
                         "pueden leer\n",
                         0),
            0u)
      << relato;
  for (const char* interno : {"mascara", "tipo=", "publicado", "0x", "{\"", "MultitouchSupport"}) {
    EXPECT_EQ(relato.find(interno), std::string::npos) << interno << "\n" << relato;
  }
}

TEST(Relato, LosSegundosSeEscribenConComaYSinCerosDeMas) {
  const std::pair<double, const char*> casos[] = {
      {0, "0 s"}, {12, "12 s"}, {0.15, "0,15 s"}, {80.3, "80,3 s"}, {1.999, "2 s"}, {0.004, "0 s"}};
  for (const auto& [t, texto] : casos) EXPECT_EQ(segundos(t), texto) << t;
}

}  // namespace
}  // namespace tramola::escenario
