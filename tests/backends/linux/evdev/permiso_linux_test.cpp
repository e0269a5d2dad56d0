/*
 * Checks the permission in two steps: first the bare decision, over a table of readings, then the
 * readings that PermisoLinux takes from files in a temporary folder. The touchpad list and the
 * answer about the session are injected, and the tests change them and the files between calls to
 * see that each reading is new.
 */
#include "backends/linux/evdev/permiso_linux.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "backends/posix/utiles_posix.h"

namespace tramola::linux_ {
namespace {

struct CasoPermiso {
  const char* nombre;
  LecturaPermiso lectura;
  bool concedido;
};

// The readings are positional: touchpads present, touchpads readable, in the group, uinput needed,
// uinput writable, session covered by the rule. With a touchpad present only reading it counts, so
// {1, 0, true} is refused; with none, the group or the rule decides, so {0, 0, true} is granted.
const CasoPermiso kCasos[] = {
    {"un touchpad que se lee, sin el grupo (la ACL de la sesión)", {1, 1, false}, true},
    {"el grupo no alcanza si el touchpad no se deja leer", {1, 0, true}, false},
    {"alcanza con uno de varios", {2, 1, false}, true},
    {"sin touchpad, el grupo promete leer el que se enchufe", {0, 0, true}, true},
    {"sin touchpad ni grupo falta", {0, 0, false}, false},
    {"sin touchpad, la regla del paquete promete el que se enchufe a la sesión activa",
     {0, 0, false, false, false, true},
     true},
    {"la regla no hace legible un touchpad que no lo es", {1, 0, false, false, false, true}, false},
    {"la salida por uinput sin poder escribirlo", {1, 1, true, true, false}, false},
    {"la salida por uinput, escribible", {1, 1, false, true, true}, true},
};

TEST(PermisoLinuxTest, ElPermisoEsLeerLosTouchpadsYEscribirUinputDondeHaceFalta) {
  for (const auto& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(permisoConcedido(c.lectura), c.concedido);
  }
}

class FuenteFija final : public FuenteTouchpads {
 public:
  explicit FuenteFija(std::vector<TouchpadPresente> l) : lista(std::move(l)) {}
  bool iniciar(std::string&) override { return true; }
  std::vector<TouchpadPresente> presentes() override { return lista; }
  int descriptorCambios() const override { return -1; }
  void atenderCambios() override {}
  std::vector<TouchpadPresente> lista;
};

// Each check reads the nodes afresh, and the command names the user who runs Tramola.
TEST(PermisoLinuxTest, CadaRevisionMiraLosNodosYLaOrdenNombraAlUsuario) {
  posix::prueba::CarpetaTemporal tmp;
  const std::string nodo = tmp.ruta() + "/event7";
  auto fuente =
      std::make_unique<FuenteFija>(std::vector<TouchpadPresente>{{nodo, "Touchpad de prueba"}});
  // Taken before the move: permiso owns the source from then on, and the test still adds to its
  // list.
  auto* f = fuente.get();
  PermisoLinux permiso(std::move(fuente),
                       {.pideUinput = true, .rutaUinput = tmp.ruta() + "/uinput"});

  // An empty plain file is enough to count as readable: here access matters, not being a touchpad.
  posix::prueba::escribirArchivo(nodo, "");
  auto l = permiso.leer();
  EXPECT_EQ(l.touchpads, 1);
  EXPECT_EQ(l.legibles, 1);
  EXPECT_FALSE(l.uinputEscribible);  // not there
  // The one touchpad is readable, but uinput was asked for and its node is missing; creating that
  // file is all it takes to be granted.
  EXPECT_FALSE(permiso.concedido());
  posix::prueba::escribirArchivo(tmp.ruta() + "/uinput", "");
  EXPECT_TRUE(permiso.concedido());

  f->lista.push_back({tmp.ruta() + "/event8", "Otro"});  // gone before it could be read
  l = permiso.leer();
  EXPECT_EQ(l.touchpads, 2);
  EXPECT_EQ(l.legibles, 1);

  EXPECT_EQ(permiso.orden(), "sudo usermod -aG input " + nombreUsuario());
  EXPECT_NE(nombreUsuario(), "");
}

// The package's rule counts from any of udev's folders, and only for the active local session.
TEST(PermisoLinuxTest, LaReglaDelPaqueteValeParaLaSesionActivaLocal) {
  posix::prueba::CarpetaTemporal tmp;
  const std::string etc = tmp.ruta() + "/etc", lib = tmp.ruta() + "/lib";
  ASSERT_EQ(::mkdir(etc.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(lib.c_str(), 0755), 0);
  // Captured by reference, so changing it later changes the answer the next reading gets.
  bool activa = true;
  int preguntas = 0;
  PermisoLinux permiso(std::make_unique<FuenteFija>(std::vector<TouchpadPresente>{}),
                       {.carpetasReglas = {etc, lib}, .enSesionLocalActiva = [&] {
                          ++preguntas;
                          return activa;
                        }});
  EXPECT_FALSE(permiso.leer().sesionConRegla);
  EXPECT_EQ(preguntas, 0);  // without the rule logind is not asked
  // The rule goes only in the second folder, so finding it proves that the search does not end at
  // the first.
  posix::prueba::escribirArchivo(lib + "/" + kReglaTouchpads, "");
  EXPECT_TRUE(permiso.leer().sesionConRegla);
  activa = false;
  // The rule is still there; losing the active session is enough to lose what it gives.
  EXPECT_FALSE(permiso.leer().sesionConRegla);
}

}  // namespace
}  // namespace tramola::linux_
