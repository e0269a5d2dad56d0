/*
 * Checks the copying of the latest download layer by layer: choosing among dated candidates,
 * searching a folder, recognising the key press, and the whole copy with its clipboard and bubble.
 * The folder setting reaches the copier through the engine's snapshot, and the search then runs
 * from the desktop's queue. A test therefore sets the folder, asks for the copy and advances the
 * queue, in that order, before it looks at the results.
 */
#include "files/copia_descarga.h"

#include <gtest/gtest.h>

#include "ajustes/esquema_ajustes.h"
#include "backends/sim/escritorio.h"
#include "engine/acciones_gestos.h"
#include "engine/teclas.h"

namespace tramola {
namespace {

// Minutes past 10:00 on one day, in nanoseconds.
std::int64_t a(int minutos, int segundos = 0) {
  // The LL makes the sum 64 bits wide before it is scaled to nanoseconds, which would overflow an
  // int. For example, a(5) is a(0) plus 300'000'000'000.
  return (1'772'359'200LL + minutos * 60 + segundos) * 1'000'000'000;
}

sim::EntradaSim archivo(std::string ruta, std::optional<std::int64_t> creado,
                        std::optional<std::int64_t> agregado = std::nullopt) {
  // The first false says it is not a folder and the last that it is not marked hidden; the dates
  // between them are the creation and then the time it was added.
  return {std::move(ruta), false, creado, agregado, false};
}

// Creation decides and the added date only breaks ties. Creations at minutes 0, 5 and 3 pick index
// 1, although that file was added first of the three.
TEST(ElegirMasReciente, DecideLaCreacionYLaFechaDeAgregadoDesempata) {
  using C = Candidato;
  struct Caso {
    const char* nombre;
    std::vector<Candidato> candidatos;
    // A position in `candidatos` counted from 0, or nothing when there are no candidates. A
    // complete tie keeps the lowest position, even if neither has a date.
    std::optional<std::size_t> elegido;
  };
  const Caso casos[] = {
      {"ninguno", {}, std::nullopt},
      {"la creación más reciente", {C{a(0), a(9)}, C{a(5), a(1)}, C{a(3), a(8)}}, 1},
      {"misma creación: la agregada después", {C{a(5), a(1)}, C{a(5), a(2)}}, 1},
      {"todo igual: la primera", {C{a(5), a(2)}, C{a(5), a(2)}}, 0},
      {"sin creación pierde", {C{std::nullopt, a(9)}, C{a(0), std::nullopt}}, 1},
      {"sin creación pierde aunque vaya después",
       {C{a(0), std::nullopt}, C{std::nullopt, a(9)}},
       0},
      {"sin ninguna fecha: la primera", {C{}, C{}}, 0},
      {"sin agregado pierde el desempate", {C{a(5), std::nullopt}, C{a(5), a(0)}}, 1},
  };
  for (const auto& c : casos) EXPECT_EQ(elegirMasReciente(c.candidatos), c.elegido) << c.nombre;
}

class BuscarMasRecienteTest : public ::testing::Test {
 protected:
  ResultadoDescarga buscar(const std::string& carpeta = "/Users/usuario/Downloads") {
    return buscarMasReciente(e.archivos, UrlArchivo{carpeta, true});
  }
  // Keeps just the path, so a test of the choice can compare one value; the state is lost here and
  // needs buscar().
  std::optional<std::string> elegido(const std::string& carpeta = "/Users/usuario/Downloads") {
    auto r = buscar(carpeta);
    if (!r.archivo) return std::nullopt;
    return r.archivo->ruta;
  }
  sim::Escritorio e;
};

TEST_F(BuscarMasRecienteTest, EligeElArchivoMasNuevoQueNoEsCarpetaNiOcultoNiDescargaAMedias) {
  // The five entries after b.zip are each newer than it, so if one of the exclusions failed, that
  // entry would win instead. The last one also shows that subfolders are not searched.
  e.archivos.entradas = {
      archivo("/Users/usuario/Downloads/a.pdf", a(0)),
      archivo("/Users/usuario/Downloads/b.zip", a(5)),
      archivo("/Users/usuario/Downloads/c.crdownload", a(6)),
      {"/Users/usuario/Downloads/Fotos", true, a(7), std::nullopt, false},
      archivo("/Users/usuario/Downloads/.DS_Store", a(8)),
      {"/Users/usuario/Downloads/marcado.txt", false, a(9), std::nullopt, true},
      archivo("/Users/usuario/Downloads/Fotos/dentro.jpg", a(10)),
  };
  auto r = buscar();
  EXPECT_EQ(r.estado, EstadoDescarga::encontrado);
  EXPECT_EQ(r.archivo, (UrlArchivo{"/Users/usuario/Downloads/b.zip", false}));
  // A trailing "/" on the folder does not double the separator.
  EXPECT_EQ(elegido("/Users/usuario/Downloads/"), "/Users/usuario/Downloads/b.zip");
}

TEST_F(BuscarMasRecienteTest, SoloLaUltimaExtensionYSinDistinguirMayusculas) {
  const std::pair<const char*, bool> casos[] = {
      {"video.PART", false}, {"x.Crdownload", false}, {"x.download", false},
      {"x.partial", false},  {"x.opdownload", false}, {"notes.download.txt", true},
      {"part", true},        {"x.part.zip", true},    {"x.parts", true},
  };
  // The name under test is a minute newer than viejo.txt and so must win unless its extension
  // rules it out. "part" has no extension at all, and "x.parts" only resembles one of the list.
  for (const auto& [nombre, candidato] : casos) {
    e.archivos.entradas = {archivo("/Users/usuario/Downloads/viejo.txt", a(0)),
                           archivo(std::string("/Users/usuario/Downloads/") + nombre, a(1))};
    EXPECT_EQ(elegido(), candidato ? std::string("/Users/usuario/Downloads/") + nombre
                                   : "/Users/usuario/Downloads/viejo.txt")
        << nombre;
  }
}

TEST_F(BuscarMasRecienteTest, CarpetasVaciasFaltantesOSinPermiso) {
  // "Solo carpetas" is not empty, but a subfolder, a hidden file and an unfinished download do not
  // count, so it is reported as vacia.
  e.archivos.entradas = {
      archivo("/Users/usuario/plan.txt", a(0)),
      {"/Users/usuario/Solo carpetas/Sub", true, a(0), std::nullopt, false},
      archivo("/Users/usuario/Solo carpetas/.oculto", a(0)),
      archivo("/Users/usuario/Solo carpetas/a.part", a(0)),
  };
  e.archivos.sinPermiso = {"/Users/usuario/Privada"};
  // A path that names a file, such as plan.txt, is treated like a missing folder, while a folder
  // that cannot be read has a state of its own.
  const std::pair<const char*, EstadoDescarga> casos[] = {
      {"/Users/usuario/Downloads", EstadoDescarga::vacia},
      {"/Users/usuario/Solo carpetas", EstadoDescarga::vacia},
      {"/Users/usuario/No existe", EstadoDescarga::noEncontrada},
      {"/Users/usuario/plan.txt", EstadoDescarga::noEncontrada},
      {"/Users/usuario/Privada", EstadoDescarga::sinPermiso},
  };
  for (const auto& [carpeta, estado] : casos) {
    auto r = buscar(carpeta);
    EXPECT_EQ(r.estado, estado) << carpeta;
    EXPECT_FALSE(r.archivo) << carpeta;
  }
}

TEST(EsTeclaCopiar, ControlOpcionDSinShiftNiCommandNiMarca) {
  AjustesMotor ajustes;
  // The shortcut has to be switched on first, or the two positive cases would fail; the end of the
  // test switches it off and repeats the exact combination.
  ajustes.copiarUltimaDescarga.fijar(true);
  auto d = [](Modificadores mods, std::int64_t marca = 0, std::int32_t tecla = KEY_D) {
    Evento e;
    e.tipo = tipo_evento::kTeclaAbajo;
    e.tecla = tecla;
    e.modificadores = mods;
    e.datosUsuario = marca;
    return e;
  };
  const std::pair<Evento, bool> casos[] = {
      {d(kCtrl | kAlt), true},
      {d(kCtrl | kAlt | kFn), true},  // fn does not count
      {d(kCtrl | kAlt | kMayus), false},
      {d(kCtrl | kSuper), false},
      {d(kCtrl | kAlt | kSuper), false},
      {d(kCtrl), false},
      {d(kCtrl | kAlt, kMarcaPropia), false},
      {d(kCtrl | kAlt, 0, KEY_F), false},
  };
  for (const auto& [evento, esperado] : casos) {
    EXPECT_EQ(esTeclaCopiar(evento, ajustes), esperado)
        << evento.tecla << " " << evento.modificadores;
  }
  ajustes.copiarUltimaDescarga.fijar(false);
  EXPECT_FALSE(esTeclaCopiar(d(kCtrl | kAlt), ajustes));
}

class CopiaDescargaTest : public ::testing::Test {
 protected:
  // Tests start with one folder that has a download, one with only a hidden file and one that
  // cannot be read. Movida is never created, so it serves as the missing folder.
  CopiaDescargaTest() {
    registrarValoresPorOmision(e.preferencias);
    e.archivos.home = "/Users/ana";
    e.archivos.descargas = "/Users/ana/Downloads";
    e.archivos.entradas = {archivo("/Users/ana/Downloads/b.zip", a(5)),
                           archivo("/Users/ana/Vacía/.DS_Store", a(1))};
    e.archivos.sinPermiso = {"/Users/ana/Privada"};
  }
  // The folder setting as saved, then the snapshot as the engine rebuilds it.
  void carpeta(const char* guardada) {
    e.preferencias.escribirDesdeFuera(ajuste::carpetaUltimaDescarga.clave, Valor(guardada));
    recargarAjustesMotor(ajustes, e.preferencias, e.archivos);
  }
  // Each bubble as "título | detalle".
  std::vector<std::string> globos() const {
    std::vector<std::string> r;
    for (const auto& ef : e.bitacora.efectos("globo")) {
      auto d = ef.campos["detalle"];
      // A bubble without detail logs a null, which get<std::string>() would not accept, hence the
      // check first.
      r.push_back(ef.campos["titulo"].get<std::string>() + " | " +
                  (d.is_null() ? "(nada)" : d.get<std::string>()));
    }
    return r;
  }

  sim::Escritorio e;
  AjustesMotor ajustes;
  Globo globo{e.panelesAviso, e.medidorTexto, e.pantallas, e.cola};
  // Built on the same `ajustes` that carpeta() rebuilds, so each request sees the folder set just
  // before it.
  CopiaDescarga copia{ajustes, e.archivos, e.cola, e.portapapeles, globo};
};

TEST_F(CopiaDescargaTest, CadaResultadoTieneSuGloboYSoloElHallazgoTocaElPortapapeles) {
  // Something is on the clipboard beforehand, so the final comparison shows that the find replaced
  // it.
  e.portapapeles.contenido = {"file:///antes"};
  for (const char* c : {"~/Vacía", "/Users/ana/Movida/", "~/Privada"}) {
    carpeta(c);
    copia.copiarDescargaReciente();
  }
  carpeta("");  // back to the Downloads folder
  copia.copiarDescargaReciente();
  // Nothing happens until the queue runs: the folder is read off the caller's turn.
  EXPECT_TRUE(globos().empty());
  // Advancing by zero runs what is already due without moving the clock. The four searches finish
  // in the order they were asked for, each with the folder of its own request.
  e.avanzar(0);
  EXPECT_EQ(globos(), (std::vector<std::string>{
                          "No hay archivos en Vacía | (nada)",
                          "No encuentro la carpeta Movida | Elegila en Ajustes › Teclado",
                          "Sin permiso para leer Privada | Ajustes del Sistema › Privacidad › "
                          "Archivos y carpetas",
                          "Copiado: pegalo con ⌘V | b.zip",
                      }));
  // Four requests and one write: the three failures left the clipboard alone.
  EXPECT_EQ(e.bitacora.cantidad("portapapeles"), 1u);
  EXPECT_EQ(e.portapapeles.contenido,
            std::vector<std::string>{"file:///Users/ana/Downloads/b.zip"});
}

TEST_F(CopiaDescargaTest, SinCarpetaDeDescargasNoSeEncuentraDescargas) {
  // With no Downloads folder known and no folder set there is no path to name, so the bubble falls
  // back on "Descargas".
  e.archivos.descargas.reset();
  carpeta("");
  copia.copiarDescargaReciente();
  e.avanzar(0);
  EXPECT_EQ(globos(), std::vector<std::string>{
                          "No encuentro la carpeta Descargas | Elegila en Ajustes › Teclado"});
  EXPECT_EQ(e.bitacora.cantidad("portapapeles"), 0u);
}

TEST_F(CopiaDescargaTest, LaCarpetaQuedaFijadaAlPedirLaCopia) {
  carpeta("~/Movida");
  // The folder is taken at this call. If it were read when the queue runs, the change below would
  // make the search find b.zip in Downloads and copy it.
  copia.copiarDescargaReciente();
  carpeta("");  // changed while the search waits its turn
  e.avanzar(0);
  EXPECT_EQ(globos(), std::vector<std::string>{
                          "No encuentro la carpeta Movida | Elegila en Ajustes › Teclado"});
}

}  // namespace
}  // namespace tramola
