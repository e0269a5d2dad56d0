/*
 * Checks the Linux readings of lid and power against small trees of text files, and the log file
 * writer against awkward paths. Each readings test builds a temporary tree, points a reader at its
 * two roots and compares what it returns as files appear or change. The log test works on real
 * files, links and a FIFO, and switches the process umask around some of the writes, so the order
 * of its steps matters.
 */
#include "helper/posix/lecturas_linux.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "backends/posix/utiles_posix.h"
#include "helper/posix/diario_archivo.h"

namespace tramola::posix {
namespace {

namespace fs = std::filesystem;

class Arbol {
 public:
  // Writes `texto` at `ruta` under the tree, making the folders.
  void poner(const std::string& ruta, const std::string& texto) {
    fs::path p = fs::path(tmp.ruta()) / ruta;
    fs::create_directories(p.parent_path());
    prueba::escribirArchivo(p, texto);
  }
  // Neither folder is made here: each exists only once `poner` has written under it, so a fresh
  // tree gives the reader roots that are missing.
  RaicesLinux raices() const { return {tmp.ruta() + "/lid", tmp.ruta() + "/ps"}; }
  prueba::CarpetaTemporal tmp;
};

TEST(LecturasLinux, SinNadaQueLeerDanSusValoresPorOmision) {
  Arbol a;
  LecturasLinux l(a.raices());
  EXPECT_FALSE(l.leerTapaCerrada());
  EXPECT_EQ(l.leerEnergia(), (Energia{true, 100}));
  EXPECT_EQ(l.leerSegundosSinUso(), 0);
  EXPECT_EQ(l.minutosSistema(true), std::nullopt);
  EXPECT_FALSE(l.leerOtraAppPideDespierta());
}

TEST(LecturasLinux, LaTapa) {
  Arbol a;
  LecturasLinux l(a.raices());
  a.poner("lid/LID0/state", "state:      open\n");
  EXPECT_FALSE(l.leerTapaCerrada());
  a.poner("lid/LID0/state", "state:      closed\n");
  EXPECT_TRUE(l.leerTapaCerrada());
  // The value still says closed but the label is not the expected one, so the lid counts as open.
  // Coming right after a true reading, this also shows that the last answer is not kept.
  a.poner("lid/LID0/state", "estado: closed\n");
  EXPECT_FALSE(l.leerTapaCerrada());
}

TEST(LecturasLinux, LaFuenteYLaCarga) {
  struct Caso {
    const char* nombre;
    std::vector<std::pair<std::string, std::string>> archivos;
    Energia esperada;
  };
  // Charge comes from `capacity`, or from now over full: 50 of 200 gives 25. With no usable
  // battery figure it stays at 100, and with neither a mains entry nor a battery status the
  // machine counts as plugged in, as in the last case.
  const Caso casos[] = {
      {"enchufada con la batería al 80 %",
       {{"ps/AC/type", "Mains\n"},
        {"ps/AC/online", "1\n"},
        {"ps/BAT0/type", "Battery\n"},
        {"ps/BAT0/capacity", "80\n"}},
       {true, 80}},
      {"desenchufada, la carga de energy_now y energy_full",
       {{"ps/AC/type", "Mains\n"},
        {"ps/AC/online", "0\n"},
        {"ps/BAT0/type", "Battery\n"},
        {"ps/BAT0/energy_now", "50\n"},
        {"ps/BAT0/energy_full", "200\n"}},
       {false, 25}},
      {"un lleno de 0 no cuenta",
       {{"ps/BAT0/type", "Battery\n"},
        {"ps/BAT0/charge_now", "5\n"},
        {"ps/BAT0/charge_full", "0\n"},
        {"ps/BAT0/status", "Discharging\n"}},
       {false, 100}},
      {"sin fuente externa, una batería que se carga",
       {{"ps/BAT0/type", "Battery\n"},
        {"ps/BAT0/capacity", "40\n"},
        {"ps/BAT0/status", "Charging\n"}},
       {true, 40}},
      {"la batería de un ratón no cuenta",
       {{"ps/AC/type", "Mains\n"},
        {"ps/AC/online", "0\n"},
        {"ps/hid-mouse/type", "Battery\n"},
        {"ps/hid-mouse/scope", "Device\n"},
        {"ps/hid-mouse/capacity", "5\n"}},
       {false, 100}},
      {"gana la última batería en orden de nombre",
       {{"ps/BAT0/type", "Battery\n"},
        {"ps/BAT0/capacity", "30\n"},
        {"ps/BAT1/type", "Battery\n"},
        {"ps/BAT1/capacity", "70\n"}},
       {true, 70}},
  };
  for (const auto& c : casos) {
    // A new tree for each case, or files left by one would change the reading of the next.
    Arbol a;
    for (const auto& [ruta, texto] : c.archivos) a.poner(ruta, texto);
    EXPECT_EQ(LecturasLinux(a.raices()).leerEnergia(), c.esperada) << c.nombre;
  }
}

TEST(DiarioArchivo, CreaAgregaYNoSigueEnlacesNiSeTrabaEnUnFifo) {
  prueba::CarpetaTemporal tmp;
  std::string ruta = tmp.ruta() + "/z.log";
  // This mask would cut a plain 0644 creation down to 0600, so the mode check below fails if the
  // log's permissions are left to the umask.
  mode_t antes = ::umask(077);
  DiarioArchivo(ruta).agregar("2026-01-01T00:00:00Z", "uno");
  ::umask(antes);
  DiarioArchivo(ruta).agregar("2026-01-01T00:00:01Z", "dos");
  EXPECT_EQ(prueba::leerArchivo(ruta), "2026-01-01T00:00:00Z uno\n2026-01-01T00:00:01Z dos\n");
  struct stat st {};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  std::string objetivo = tmp.ruta() + "/objetivo";
  prueba::escribirArchivo(objetivo, "intacto");
  std::string enlace = tmp.ruta() + "/enlace.log";
  fs::create_symlink(objetivo, enlace);
  DiarioArchivo(enlace).agregar("m", "no");
  EXPECT_EQ(prueba::leerArchivo(objetivo), "intacto");

  std::string fifo = tmp.ruta() + "/fifo.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  DiarioArchivo(fifo).agregar("m", "no");  // returns at once instead of waiting for a reader
  fs::create_directory(tmp.ruta() + "/carpeta.log");
  DiarioArchivo(tmp.ruta() + "/carpeta.log").agregar("m", "no");
  // Two folder levels are missing here, so nothing is made and the line is dropped.
  DiarioArchivo(tmp.ruta() + "/no/hay/carpeta.log").agregar("m", "no");
  EXPECT_FALSE(fs::exists(tmp.ruta() + "/no"));

  // Its own folder is made when missing, one level only.
  ::umask(077);
  // The folder must come out 0755 under this mask too, where a plain mkdir would leave 0700.
  DiarioArchivo(tmp.ruta() + "/propia/z.log").agregar("m", "sí");
  ::umask(antes);
  EXPECT_EQ(prueba::leerArchivo(tmp.ruta() + "/propia/z.log"), "m sí\n");
  ASSERT_EQ(::stat((tmp.ruta() + "/propia").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

}  // namespace
}  // namespace tramola::posix
