#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "backends/posix/archivos_posix.h"
#include "backends/posix/bucle_posix.h"
#include "backends/posix/utiles_posix.h"
#include "files/copia_descarga.h"

namespace tramola::posix {
namespace {

namespace fs = std::filesystem;

// Seconds are widened to 64 bits before multiplying, so the product is not computed in a narrower
// type: 2 s and 5 ns give 2'000'000'005, the unit the listing's dates are compared in.
std::int64_t ns(const statx_timestamp& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

class ListadoPosixTest : public ::testing::Test {
 protected:
  // Leaves six entries in the folder: three files, one subfolder and two links. The counts of 6
  // and 5 in the tests below depend on this set, so an entry added here changes them.
  ListadoPosixTest() {
    c = tmp.ruta() + "/Descargas";
    fs::create_directory(c);
    for (const char* nombre : {"a.txt", ".oculto", "b.crdownload"}) {
      prueba::escribirArchivo(c + "/" + nombre, "x");
    }
    fs::create_directory(c + "/Fotos");
    fs::create_symlink("a.txt", c + "/enlace");
    // Creating a link does not need its target to exist, so this one stays dangling.
    fs::create_symlink("no-existe", c + "/roto");
  }

  // Indexes the listing by name because a real folder gives its entries in no fixed order. Of two
  // entries with the same name only the first would be kept.
  std::map<std::string, EntradaCarpeta> porNombre(const ListadoCarpeta& l) {
    std::map<std::string, EntradaCarpeta> r;
    for (const auto& e : l.entradas) r.emplace(e.nombre, e);
    return r;
  }

  prueba::CarpetaTemporal tmp;
  std::string c;
  ArchivosPosix archivos;
};

TEST_F(ListadoPosixTest, CadaEntradaConSusBanderasYFechasEnUnaLectura) {
  auto l = archivos.listarCarpeta(c, false);
  ASSERT_FALSE(l.error);
  auto e = porNombre(l);
  ASSERT_EQ(e.size(), 6u);  // without "." and ".."
  const std::tuple<const char*, bool, bool> banderas[] = {
      {"a.txt", true, false},  {".oculto", true, true},  {"b.crdownload", true, false},
      {"Fotos", false, false}, {"enlace", false, false},  // a link is never a regular file
      {"roto", false, false},
  };
  for (const auto& [nombre, regular, oculto] : banderas) {
    // This has to stop the test before the lookups below: operator[] on the map would insert a
    // default entry for a missing name and compare that instead.
    ASSERT_TRUE(e.count(nombre)) << nombre;
    EXPECT_EQ(e[nombre].regular, regular) << nombre;
    EXPECT_EQ(e[nombre].oculto, oculto) << nombre;
  }
  // The dates are the file's birth time (when the file system keeps one) and its inode change time.
  struct statx sx;
  ASSERT_EQ(::statx(AT_FDCWD, (c + "/a.txt").c_str(), 0, STATX_BTIME | STATX_CTIME, &sx), 0);
  EXPECT_EQ(e["a.txt"].agregado, ns(sx.stx_ctime));
  // The kernel sets this bit in the returned mask only when it filled in the birth time. Asking
  // for it in the call is no guarantee, so without the bit the listing must report no creation
  // date.
  if (sx.stx_mask & STATX_BTIME) {
    EXPECT_EQ(e["a.txt"].creado, ns(sx.stx_btime));
  } else {
    EXPECT_FALSE(e["a.txt"].creado);
  }

  auto sinOcultos = porNombre(archivos.listarCarpeta(c, true));
  EXPECT_EQ(sinOcultos.size(), 5u);
  EXPECT_FALSE(sinOcultos.count(".oculto"));
}

TEST_F(ListadoPosixTest, LaUltimaDescargaDeUnaCarpetaReal) {
  // a.txt is the only candidate: the rest is hidden, unfinished, a folder or a link.
  auto r = buscarMasReciente(archivos, UrlArchivo{c, true});
  EXPECT_EQ(r.estado, EstadoDescarga::encontrado);
  EXPECT_EQ(r.archivo, (UrlArchivo{c + "/a.txt", false}));

  // The folder still holds entries, but none that qualifies, so the result is "empty" and not a
  // failure to find the folder.
  fs::remove(c + "/a.txt");
  EXPECT_EQ(buscarMasReciente(archivos, UrlArchivo{c, true}).estado, EstadoDescarga::vacia);
}

// What the Linux caption of the last-download copy says: a file taken out of a .zip is a new file
// whatever its modification date, and counts; one moved in from another folder of the same disk
// keeps its birth, and does not.
TEST_F(ListadoPosixTest, UnArchivoSacadoDeUnZipCuentaYUnoMovidoNo) {
  struct statx sx;
  ASSERT_EQ(::statx(AT_FDCWD, (c + "/a.txt").c_str(), 0, STATX_BTIME, &sx), 0);
  if (!(sx.stx_mask & STATX_BTIME))
    GTEST_SKIP() << "este sistema de archivos no guarda el nacimiento";
  fs::create_directory(tmp.ruta() + "/Otra");
  // File times have the kernel's tick as their grain: each step in a tick of its own.
  auto paso = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  paso();
  prueba::escribirArchivo(tmp.ruta() + "/Otra/movido.pdf", "m");
  paso();
  // As unzip leaves it: written now, dated as the archive says.
  prueba::escribirArchivo(c + "/sacado.txt", "z");
  timespec fechas[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  ASSERT_EQ(::utimensat(AT_FDCWD, (c + "/sacado.txt").c_str(), fechas, 0), 0);
  paso();
  fs::rename(tmp.ruta() + "/Otra/movido.pdf", c + "/movido.pdf");
  auto r = buscarMasReciente(archivos, UrlArchivo{c, true});
  EXPECT_EQ(r.archivo, (UrlArchivo{c + "/sacado.txt", false}));
}

TEST_F(ListadoPosixTest, LoQueNoEsUnaCarpetaNoSeEncuentra) {
  // A missing path, a regular file, a dangling link and an empty path all give the same error, and
  // no entries come with it.
  for (const auto& ruta : {c + "/no-existe", c + "/b.crdownload", c + "/roto", std::string()}) {
    auto l = archivos.listarCarpeta(ruta, true);
    EXPECT_EQ(l.error, ErrorListado::noEncontrada) << ruta;
    EXPECT_TRUE(l.entradas.empty()) << ruta;
  }
  // A link to a folder lists the folder.
  fs::create_directory_symlink(c, tmp.ruta() + "/atajo");
  // The link lies beside the folder, not inside it, so it adds nothing to the count: six entries
  // less the hidden one.
  EXPECT_EQ(archivos.listarCarpeta(tmp.ruta() + "/atajo", true).entradas.size(), 5u);
}

// Lists `carpeta` as the user nobody, in a child process, since root reads any folder: 'b' when
// it could be read, 'p' refused for permission, 'n' not found, 'x' when the child could not
// become nobody.
char listarComoNadie(const std::string& carpeta) {
  int fds[2];
  if (::pipe(fds) != 0) return 'x';
  // The change of user cannot be undone, so it happens in a child that sends one byte back through
  // the pipe. The child leaves with _exit, which skips the exit handlers and buffered output it
  // inherited from the test program.
  pid_t pid = ::fork();
  if (pid == 0) {
    char r = 'x';
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups or its group id. Clearing the extra groups keeps root's own from granting access.
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
      auto l = ArchivosPosix().listarCarpeta(carpeta, true);
      r = !l.error ? 'b' : *l.error == ErrorListado::sinPermiso ? 'p' : 'n';
    }
    (void)!::write(fds[1], &r, 1);
    ::_exit(0);
  }
  ::close(fds[1]);
  // Stays 'x' if the child dies before writing: with the parent's write end closed, read meets end
  // of file and leaves the byte alone.
  char r = 'x';
  (void)!::read(fds[0], &r, 1);
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return r;
}

TEST_F(ListadoPosixTest, UnaCarpetaQueNoSePuedeLeerEsSinPermiso) {
  std::string privada = c + "/Privada";
  // The two folders above it are opened to everyone because nobody must be able to pass through
  // them; mkdtemp makes its folder with access for the owner alone.
  fs::create_directory(privada);
  ::chmod(tmp.ruta().c_str(), 0755);
  ::chmod(c.c_str(), 0755);
  ::chmod(privada.c_str(), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(archivos.listarCarpeta(privada, true).error, ErrorListado::sinPermiso);
    ::chmod(privada.c_str(), 0755);  // so that the folder can be cleaned up
  } else if (listarComoNadie(c) == 'x') {
    GTEST_SKIP() << "root here cannot become another user";
  } else {
    // Reading the parent folder first shows that the 'p' below comes from the private folder's own
    // mode and not from a folder on the way to it.
    EXPECT_EQ(listarComoNadie(c), 'b');
    EXPECT_EQ(listarComoNadie(privada), 'p');
  }
}

TEST_F(ListadoPosixTest, TipoYNombreVisible) {
  // The type is that of a link's target, unlike the regular flag of the listing: "enlace" counts
  // as a file here and is not regular there. A dangling link has no type, the same as a missing
  // path.
  fs::create_directory_symlink(c + "/Fotos", c + "/a-fotos");
  const std::pair<std::string, TipoEntrada> casos[] = {
      {c, TipoEntrada::carpeta},
      {c + "/", TipoEntrada::carpeta},
      {c + "/a.txt", TipoEntrada::archivo},
      {c + "/enlace", TipoEntrada::archivo},
      {c + "/a-fotos", TipoEntrada::carpeta},
      {c + "/roto", TipoEntrada::ninguna},
      {c + "/nada", TipoEntrada::ninguna},
  };
  for (const auto& [ruta, tipo] : casos) EXPECT_EQ(archivos.tipoDe(ruta), tipo) << ruta;
  EXPECT_EQ(archivos.nombreVisible(c + "/Fotos/"), "Fotos");
  EXPECT_EQ(archivos.nombreVisible("/"), "/");
}

// The real listing, noting the thread it runs on.
class ArchivosEspia final : public SistemaArchivos {
 public:
  std::string carpetaPersonal() const override { return real.carpetaPersonal(); }
  std::vector<std::string> carpetasDescargas() const override { return {descargas}; }
  ListadoCarpeta listarCarpeta(const std::string& carpeta, bool saltarOcultos) const override {
    hilo = std::this_thread::get_id();
    return real.listarCarpeta(carpeta, saltarOcultos);
  }
  TipoEntrada tipoDe(const std::string& ruta) const override { return real.tipoDe(ruta); }
  std::string nombreVisible(const std::string& ruta) const override {
    return real.nombreVisible(ruta);
  }
  ArchivosPosix real;
  std::string descargas;
  // Mutable because the listing is a const method and still has to note its thread.
  mutable std::thread::id hilo;
};

class PortapapelesEnMemoria final : public Portapapeles {
 public:
  void escribirUrls(const std::vector<UrlArchivo>& u) override {
    urls = u;
    hilo = std::this_thread::get_id();
  }
  std::vector<UrlArchivo> urls;
  std::thread::id hilo;
};

class PanelesQueAnotan final : public PanelesAviso, public MedidorTexto, public Pantallas {
 public:
  // No panel is made; the noted title is what tells the waiting test that the copy has ended.
  std::shared_ptr<PanelAviso> crearPanel(const ContenidoAviso& contenido, Rect) override {
    titulos.push_back(contenido.titulo);
    return nullptr;
  }
  double anchoNatural(std::string_view, Fuente) const override { return 0; }
  std::vector<Pantalla> pantallas() const override { return {}; }
  std::optional<Pantalla> pantallaPrincipal() const override { return std::nullopt; }
  std::vector<std::string> titulos;
};

TEST_F(ListadoPosixTest, LaCopiaLeeEnOtroHiloYVuelveAlBuclePrincipal) {
  // Declared first so that it is destroyed last, after the objects that were given a reference to
  // it.
  BuclePosix bucle;
  // Hides the fixture's member of the same name, so the copy reads through the spy.
  ArchivosEspia archivos;
  archivos.descargas = c;
  PortapapelesEnMemoria portapapeles;
  PanelesQueAnotan paneles;
  Globo globo{paneles, paneles, paneles, bucle};
  AjustesMotor ajustes;
  CopiaDescarga copia{ajustes, archivos, bucle, portapapeles, globo};

  copia.copiarDescargaReciente();
  // The copy call alone is not enough: the loop must run on this thread for the result to come
  // back. The time limit turns a lost result into a failure and not a hang.
  ASSERT_TRUE(bucle.ejecutarHasta([&] { return !paneles.titulos.empty(); }, 5.0));
  EXPECT_EQ(paneles.titulos, std::vector<std::string>{"Copiado: pegalo con ⌘V"});
  EXPECT_EQ(portapapeles.urls, std::vector<UrlArchivo>{(UrlArchivo{c + "/a.txt", false})});
  EXPECT_EQ(portapapeles.hilo, std::this_thread::get_id());
  EXPECT_NE(archivos.hilo, std::this_thread::get_id());
}

}  // namespace
}  // namespace tramola::posix
