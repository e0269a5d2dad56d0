/*
 * Follows a file shortcut from the stored setting to the opened target: the list model reads,
 * edits and writes it, the engine's snapshot matches it against a key press, and the opener
 * launches the path or shows a bubble. The fixtures build these parts over a simulated desktop,
 * whose preferences, files and effect log they share. Stored lists use the Mac's key codes and
 * flags while events and the model use the kernel's keys, so a test that stores one form and
 * expects the other also checks the translation. The snapshot does not follow the store by itself:
 * it has to be rebuilt after a write and before a lookup.
 */
#include "files/atajos_archivos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ajustes/esquema_ajustes.h"
#include "ajustes/teclas_guardadas.h"
#include "backends/posix/almacen_archivo.h"
#include "backends/posix/utiles_posix.h"
#include "backends/sim/escritorio.h"
#include "engine/acciones_gestos.h"
#include "engine/teclas.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola {
namespace {

using ::testing::ElementsAre;

// As the settings keep them: the Mac's codes of P and F, and its event flags.
constexpr std::int64_t kPGuardada = mac::tecla::kP;
constexpr std::int64_t kFGuardada = mac::tecla::kF;
using mac::kComando;
using mac::kControl;
using mac::kFuncion;
using mac::kMayusculas;
using mac::kOpcion;

// Only the path and the folder flag matter to these tests; the other fields of the entry keep
// their defaults.
sim::EntradaSim entrada(std::string ruta, bool carpeta) {
  sim::EntradaSim x;
  x.ruta = std::move(ruta);
  x.carpeta = carpeta;
  return x;
}

// The key and the modifiers come in as Valor, not as integers, so a test can store the wrong type
// on purpose, such as the text "2" or the real 1048576.0.
Valor guardado(Valor tecla, Valor mods, std::string ruta,
               std::optional<Arreglo> excepto = std::nullopt) {
  Diccionario d{{"tecla", tecla}, {"mods", mods}, {"ruta", ruta}, {"etiqueta", "x"}};
  // Without exceptions the key is left out altogether, which differs from storing an empty list
  // and lets the reader meet a missing key.
  if (excepto) d["excepto"] = *excepto;
  return d;
}

class AtajosArchivosTest : public ::testing::Test {
 protected:
  // This body runs once `modelo` is already built, so the model must not depend on the defaults or
  // the files at construction; it reads the list when a test loads or stores one.
  AtajosArchivosTest() {
    registrarValoresPorOmision(e.preferencias);
    e.archivos.home = "/Users/ana";
    e.archivos.entradas = {entrada("/Users/ana/Proyectos", true),
                           entrada("/Users/ana/notas.txt", false)};
  }
  void guardarLista(Arreglo lista) {
    const Valor v(std::move(lista));
    // Written as another process would write it, so a model that is listening reloads without a
    // call to cargar().
    e.preferencias.escribirDesdeFuera(ajuste::atajosArchivos.clave, v);
  }
  // Reads the store and not the model, which proves that a change was written. The result is
  // dereferenced unchecked, so a list must be stored or have a default.
  Arreglo almacenado() const { return *e.preferencias.arreglo(ajuste::atajosArchivos.clave); }
  std::vector<std::string> rutas() const {
    std::vector<std::string> r;
    for (const auto& a : modelo.lista()) r.push_back(a.ruta);
    return r;
  }
  // Each call makes a new identity, even for the same key and path, so saving the result adds a
  // shortcut instead of editing one. The label is fixed whatever the key is.
  AtajoArchivo nuevo(std::int32_t tecla, Modificadores mods, std::string ruta) {
    return AtajoArchivo{Uuid::nuevo(), tecla, mods, "⌃⌥P", std::move(ruta), {}};
  }

  // Declared before `modelo`, which is constructed from its members; the reverse order of
  // destruction then lets the model go first.
  sim::Escritorio e;
  AtajosArchivos modelo{e.preferencias, e.archivos, e.notificaciones};
};

TEST_F(AtajosArchivosTest, LaFormaGuardadaSeLeeConTolerancia) {
  // Six elements go in and three come out. A wrong type in the key or the modifiers, or an element
  // that is no dictionary, drops the whole element; a bad exception list costs only the
  // exceptions.
  guardarLista({
      guardado("2", kControl | kOpcion, "/malo"),  // key code as text: dropped
      Diccionario{{"tecla", kPGuardada}, {"mods", kControl}, {"ruta", "~/Proyectos"}},
      guardado(kFGuardada, kComando, "/b", Arreglo{"com.apple.Safari", 3}),  // not all strings
      guardado(kFGuardada, 1048576.0, "/real"),                              // a real is no integer
      guardado(kFGuardada, kComando, "/c", Arreglo{"com.apple.Safari"}),
      Valor("no es un diccionario"),
  });
  int avisos = 0;
  auto s = modelo.suscribir([&] { ++avisos; });
  modelo.cargar();
  // One notice for the whole load, not one for each of the three shortcuts kept.
  EXPECT_EQ(avisos, 1);
  // An ASSERT, because the indices up to l[2] below would run past a shorter list. The tilde is
  // still there: loading keeps the path as written.
  ASSERT_THAT(rutas(), ElementsAre("~/Proyectos", "/b", "/c"));
  const auto& l = modelo.lista();
  // In the program's terms: the kernel's P, and Control.
  EXPECT_EQ(l[0].tecla, KEY_P);
  EXPECT_EQ(l[0].mods, kCtrl);
  EXPECT_EQ(l[0].etiqueta, "");
  EXPECT_TRUE(l[0].excepto.empty());
  // The list held one valid string and the number 3. It is given up as a whole, so Safari is not
  // kept either.
  EXPECT_TRUE(l[1].excepto.empty());
  EXPECT_THAT(l[2].excepto, ElementsAre("com.apple.Safari"));
  EXPECT_NE(l[0].id, l[1].id);

  // Written back with all five keys, and only the elements that were read.
  modelo.guardarTodo();
  auto escrito = almacenado();
  ASSERT_EQ(escrito.size(), 3u);
  // This element was stored without a label or exceptions; both are now written out empty, and
  // KEY_P has gone back to the Mac's code.
  EXPECT_EQ(escrito[0], (Valor(Diccionario{{"tecla", kPGuardada},
                                           {"mods", kControl},
                                           {"etiqueta", ""},
                                           {"ruta", "~/Proyectos"},
                                           {"excepto", Arreglo{}}})));

  // A fresh load gives fresh identities.
  auto antes = l[0].id;
  // `antes` is a copy taken before the reload replaces the elements behind `l`. The identity is
  // not among the five stored keys, so a reload cannot bring it back.
  modelo.cargar();
  EXPECT_NE(modelo.lista()[0].id, antes);
}

// A combination belongs to one shortcut at a time, and the last save wins. The list goes from /p,
// /f to /f, /q, then to /f2, /q, and to /f2 alone once the edited one takes q's key.
TEST_F(AtajosArchivosTest, GuardarSeQuedaConLaCombinacionYBorrarQuita) {
  auto p = nuevo(KEY_P, kCtrl | kAlt, "/p");
  auto f = nuevo(KEY_F, kCtrl | kAlt, "/f");
  auto q = nuevo(KEY_P, kCtrl | kAlt, "/q");
  modelo.guardar(p);
  modelo.guardar(f);
  modelo.guardar(q);  // takes ⌃⌥P from p and goes last
  EXPECT_THAT(rutas(), ElementsAre("/f", "/q"));

  // The copy keeps its identity, which is what makes the saves below edit this shortcut instead of
  // adding another.
  auto editado = modelo.lista()[0];
  editado.ruta = "/f2";  // same combination: stays in place
  modelo.guardar(editado);
  EXPECT_THAT(rutas(), ElementsAre("/f2", "/q"));
  editado.tecla = KEY_P;  // now the combination of q, which goes
  modelo.guardar(editado);
  EXPECT_THAT(rutas(), ElementsAre("/f2"));

  // Only the same modifiers clash: ⌃⌥⇧P is another combination.
  modelo.guardar(nuevo(KEY_F, kCtrl | kAlt | kMayus, "/shift"));
  EXPECT_THAT(rutas(), ElementsAre("/f2", "/shift"));

  modelo.borrar(modelo.lista()[0].id);
  EXPECT_THAT(rutas(), ElementsAre("/shift"));
  // Deleting also rewrites the store: almacenado() reads the preferences, not the model's own
  // list.
  ASSERT_EQ(almacenado().size(), 1u);
  EXPECT_EQ(almacenado()[0].como<Diccionario>()->at("ruta"), Valor("/shift"));
}

// As `tramola defaults write atajosArchivos …` or another process would: the list shown follows
// the store, while the model's own writes and other keys' changes leave its shortcuts as they were.
TEST_F(AtajosArchivosTest, UnaListaGuardadaDesdeAfueraSeCargaYLoPropioNoRecarga) {
  modelo.cargar();
  modelo.guardar(nuevo(KEY_P, kCtrl | kAlt, "/p"));
  const auto id = modelo.lista()[0].id;
  int avisos = 0;
  auto s = modelo.suscribir([&] { ++avisos; });

  // A change to another key must not reload the list. A reload would give new identities, so the
  // comparison with `id` below would catch it even though the paths look the same.
  e.preferencias.escribirDesdeFuera(ajuste::gestoPausa.clave, false);
  modelo.guardar(modelo.lista()[0]);
  EXPECT_EQ(modelo.lista()[0].id, id);
  EXPECT_EQ(avisos, 1);  // the save itself

  guardarLista({almacenado()[0], guardado(kFGuardada, kComando, "/f")});
  EXPECT_THAT(rutas(), ElementsAre("/p", "/f"));
  EXPECT_EQ(avisos, 2);
  // An empty list is a valid value: it clears the model and is notified like the others, taking
  // the count from 2 to 3.
  guardarLista({});
  EXPECT_TRUE(modelo.lista().empty());
  EXPECT_EQ(avisos, 3);
}

// With home at /Users/ana, "~/Proyectos" is looked up as /Users/ana/Proyectos. Files count as well
// as folders, and a trailing slash does not leave the name empty.
TEST_F(AtajosArchivosTest, ElDestinoSeBuscaConLaTildeExpandida) {
  EXPECT_TRUE(modelo.destinoExiste(nuevo(KEY_P, kCtrl, "~/Proyectos")));
  EXPECT_TRUE(modelo.destinoExiste(nuevo(KEY_P, kCtrl, "/Users/ana/notas.txt")));
  EXPECT_FALSE(modelo.destinoExiste(nuevo(KEY_P, kCtrl, "~/Viejo")));
  EXPECT_EQ(modelo.nombreDestino(nuevo(KEY_P, kCtrl, "~/Proyectos/")), "Proyectos");
}

// A settings file as earlier versions write it: its shortcuts and window keys read as the keys
// they were, and a save writes the file back byte for byte.
TEST(ArchivoDeAjustesTest, UnArchivoDeOtraVersionSeLeeIgualYSeVuelveAEscribirIgual) {
  // The comparison at the end is by bytes, so the key order, the two-space indent and the final
  // newline are part of the test. The modifiers 786432 must read as kCtrl | kAlt, 8650752 as kCtrl
  // | kFn, and the window mask 1572864 as kAlt | kSuper.
  const std::string texto = R"({
  "atajosArchivos": [
    {
      "etiqueta": "⌃⌥P",
      "excepto": [
        "com.apple.Safari"
      ],
      "mods": 786432,
      "ruta": "~/Proyectos",
      "tecla": 35
    },
    {
      "etiqueta": "⌃F5",
      "excepto": [],
      "mods": 8650752,
      "ruta": "/Users/ana/notas.txt",
      "tecla": 96
    },
    {
      "etiqueta": "⌘Tecla 72",
      "excepto": [],
      "mods": 1048576,
      "ruta": "/tmp",
      "tecla": 72
    }
  ],
  "atajosVentanasTeclas": 1572864
}
)";
  posix::prueba::CarpetaTemporal carpeta;
  const std::string ruta = carpeta.ruta() + "/ajustes.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // store opens the file. Binary mode keeps the newlines untouched.
  std::ofstream(ruta, std::ios::binary) << texto;
  sim::Escritorio e;
  posix::prueba::RegistroMemoria registro;
  posix::AlmacenArchivo almacen(ruta, e.notificaciones, registro);
  AtajosArchivos modelo{almacen, e.archivos, e.notificaciones};
  modelo.cargar();
  const auto& l = modelo.lista();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(std::pair(l[0].tecla, l[0].mods), std::pair(KEY_P, kCtrl | kAlt));
  EXPECT_EQ(std::pair(l[1].tecla, l[1].mods), std::pair(KEY_F5, kCtrl | kFn));
  EXPECT_EQ(l[0].etiqueta, "⌃⌥P");
  AjustesMotor motor;
  // The engine reads the same store on its own path, without the model, so both readers must agree
  // on the translated keys.
  recargarAjustesMotor(motor, almacen, e.archivos);
  EXPECT_EQ(motor.mascaraVentanas(), kAlt | kSuper);
  EXPECT_EQ(motor.combinacionesAtajos,
            (std::vector<CombinacionAtajo>{
                {KEY_P, kCtrl | kAlt}, {KEY_F5, kCtrl | kFn}, {leerTeclaGuardada(72), kSuper}}));

  modelo.guardarTodo();
  std::ifstream f(ruta, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  std::string escrito((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(escrito, texto);
  EXPECT_TRUE(registro.lineas.empty());
}

class BuscarAtajoTest : public ::testing::Test {
 protected:
  // Four running applications cover the cases of the lookup: an ordinary one, one that serves as
  // the exception, Tramola itself, and one without an identifier.
  BuscarAtajoTest() {
    registrarValoresPorOmision(e.preferencias);
    for (AppEnEjecucion app : {AppEnEjecucion{300, "com.apple.Safari", "Safari"},
                               AppEnEjecucion{301, "com.apple.mail", "Mail"},
                               AppEnEjecucion{302, std::string(kIdentificadorPropio), "Tramola"},
                               AppEnEjecucion{303, std::nullopt, "Sin identificador"}}) {
      sim::AppSim a;
      a.app = std::move(app);
      e.espacio.apps.push_back(std::move(a));
    }
  }
  void guardar(Arreglo lista) {
    const Valor v(std::move(lista));
    e.preferencias.escribirDesdeFuera(ajuste::atajosArchivos.clave, v);
    // buscarAtajo looks at the snapshot and not at the preferences, so without this rebuild a
    // lookup would still see the previous list.
    recargarAjustesMotor(ajustes, e.preferencias, e.archivos);
  }
  std::optional<std::string> buscar(std::int32_t tecla, Modificadores mods,
                                    std::int64_t marca = 0) {
    Evento ev;
    ev.tipo = tipo_evento::kTeclaAbajo;
    ev.tecla = tecla;
    ev.modificadores = mods;
    ev.datosUsuario = marca;
    auto r = buscarAtajo(ev, ajustes, e.espacio);
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }

  sim::Escritorio e;
  AjustesMotor ajustes;
};

TEST_F(BuscarAtajoTest, LaTeclaYLosModificadoresQueCuentan) {
  // The third shortcut has key code 0, which is the letter A and not "no key"; the case with KEY_A
  // and fn depends on that.
  guardar({
      guardado(kFGuardada, kControl | kOpcion, "/f"),
      guardado(mac::tecla::kF5, kControl, "/f5"),
      guardado(0, kFuncion, "/fnA"),
  });
  e.espacio.frente = 301;
  const std::tuple<const char*, std::int32_t, Modificadores, std::optional<std::string>> casos[] = {
      {"exacta", KEY_F, kCtrl | kAlt, "/f"},
      {"Shift de más no es la misma", KEY_F, kCtrl | kAlt | kMayus, std::nullopt},
      {"Command de más tampoco", KEY_F, kCtrl | kAlt | kSuper, std::nullopt},
      {"falta un modificador", KEY_F, kCtrl, std::nullopt},
      {"otra tecla", KEY_P, kCtrl | kAlt, std::nullopt},
      {"fn no cuenta en F5", KEY_F5, kCtrl | kFn, "/f5"},
      {"fn cuenta en una letra", KEY_A, kFn, "/fnA"},
      {"fn de más en una letra", KEY_F, kCtrl | kAlt | kFn, std::nullopt},
  };
  for (const auto& [nombre, k, mods, ruta] : casos) {
    EXPECT_EQ(buscar(k, mods), ruta) << nombre;
  }
  // The same press that matches as "exacta" is ignored when it carries the program's own mark.
  EXPECT_EQ(buscar(KEY_F, kCtrl | kAlt, kMarcaPropia), std::nullopt) << "marcada";
  guardar({});
  EXPECT_EQ(buscar(KEY_F, kCtrl | kAlt), std::nullopt) << "sin atajos";
}

TEST_F(BuscarAtajoTest, LaPrimeraQueCoincideDecideAunqueEsteExceptuada) {
  // The leading string is dropped on reading, and the shortcuts after it must still be paired with
  // their own paths and exceptions. "/segunda" repeats the combination without exceptions, to show
  // that the search ends at the first match.
  guardar({
      Valor("descartado por el filtro"),
      guardado(kFGuardada, kControl | kOpcion, "/primera", Arreglo{"com.apple.Safari"}),
      guardado(kFGuardada, kControl | kOpcion, "/segunda"),
      guardado(kPGuardada, kControl | kOpcion, "/p"),
  });
  // With 300 in front the first match is excepted and the result is empty, not "/segunda". With
  // 302 in front nothing fires, whether or not there are exceptions, and an application without an
  // identifier cannot match one.
  const std::tuple<const char*, std::optional<std::int32_t>, std::int32_t,
                   std::optional<std::string>>
      casos[] = {
          {"Mail", 301, KEY_F, "/primera"},
          {"Safari: exceptuada, y la segunda no se prueba", 300, KEY_F, std::nullopt},
          {"sin app al frente", std::nullopt, KEY_F, "/primera"},
          {"app sin identificador", 303, KEY_F, "/primera"},
          {"Tramola al frente", 302, KEY_F, std::nullopt},
          {"Tramola al frente, sin excepciones", 302, KEY_P, std::nullopt},
      };
  for (const auto& [nombre, frente, k, ruta] : casos) {
    e.espacio.frente = frente;
    EXPECT_EQ(buscar(k, kCtrl | kAlt), ruta) << nombre;
  }
}

class AbrirAtajoTest : public ::testing::Test {
 protected:
  AbrirAtajoTest() {
    e.archivos.home = "/Users/ana";
    e.archivos.entradas = {entrada("/Users/ana/Mis Proyectos", true),
                           entrada("/Users/ana/notas.txt", false)};
  }
  sim::Escritorio e;
  Globo globo{e.panelesAviso, e.medidorTexto, e.pantallas, e.cola};
  AperturaAtajos apertura{e.archivos, e.espacio, globo};
};

TEST_F(AbrirAtajoTest, AbreLoQueExisteYAvisaLoQueNo) {
  apertura.abrirAtajo("~/Mis Proyectos");
  apertura.abrirAtajo("/Users/ana/notas.txt");
  apertura.abrirAtajo("~/Viejo/informe.pdf");
  std::vector<std::string> urls;
  for (const auto& ef : e.bitacora.efectos("abrir")) urls.push_back(ef.campos["url"]);
  // Two addresses for three calls: the missing file is never handed to the desktop. The folder's
  // address ends in a slash and its space becomes %20.
  EXPECT_THAT(urls,
              ElementsAre("file:///Users/ana/Mis%20Proyectos/", "file:///Users/ana/notas.txt"));
  auto globos = e.bitacora.efectos("globo");
  ASSERT_EQ(globos.size(), 1u);
  EXPECT_EQ(globos[0].campos["titulo"], "No encuentro informe.pdf");
  EXPECT_EQ(globos[0].campos["detalle"],
            "Se movió o se renombró. Elegilo de nuevo en Ajustes › Teclado");
}

// A desktop without a file manager (nor an application for the file): the bubble says so.
TEST_F(AbrirAtajoTest, LoQueNingunaAppAbreSeAvisa) {
  // Both targets exist, so the failure comes from the desktop refusing the address. Folder and
  // file get different advice.
  e.espacio.abreUrls = false;
  apertura.abrirAtajo("~/Mis Proyectos");
  apertura.abrirAtajo("/Users/ana/notas.txt");
  std::vector<std::pair<std::string, std::string>> globos;
  for (auto& g : e.bitacora.efectos("globo"))
    globos.emplace_back(g.campos["titulo"], g.campos["detalle"]);
  EXPECT_THAT(globos, ElementsAre(
                          std::pair<std::string, std::string>{
                              "No se pudo abrir Mis Proyectos",
                              "Ninguna app la pudo abrir. ¿Hay un gestor de archivos instalado?"},
                          std::pair<std::string, std::string>{
                              "No se pudo abrir notas.txt",
                              "Ninguna app lo pudo abrir. ¿Hay una app instalada para este tipo "
                              "de archivo?"}));
}

}  // namespace
}  // namespace tramola
