#include "backends/linux/x11/propios_x11.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>

#include "backends/linux/conexion_prueba.h"
#include "backends/linux/x11/eventos_x11.h"

namespace tramola::linux_ {
namespace {

// Xvfb has no evdev device, so one of its XTEST devices plays the virtual device: it gets the
// "Device Node" property that the X server's input drivers write.
class OrigenesPropiosX11Test : public prueba::ConexionPrueba {
 protected:
  void ponerNodo(int id, const std::string& nodo) {
    const Atom a = XInternAtom(dpy, "Device Node", False);
    XIChangeProperty(dpy, id, a, XA_STRING, 8, PropModeReplace,
                     reinterpret_cast<unsigned char*>(const_cast<char*>(nodo.c_str())),
                     static_cast<int>(nodo.size()));
    XSync(dpy, False);
  }
};

TEST_F(OrigenesPropiosX11Test, PropioSoloElDispositivoDelNodoVirtual) {
  if (!preparada()) return;
  const auto xtest = dispositivosXTest(dpy);
  ASSERT_EQ(xtest.size(), 2u);
  const int virtual_ = xtest[0], otro = xtest[1];
  ponerNodo(virtual_, "/dev/input/event42");
  ponerNodo(otro, "/dev/input/event4");  // a prefix of ours: someone else's device

  OrigenesPropiosX11 propios(dpy, "/dev/input/event42");
  EXPECT_TRUE(propios.esPropio(virtual_));
  EXPECT_FALSE(propios.esPropio(otro));
  EXPECT_FALSE(propios.esPropio(XIAllMasterDevices + 2));  // the core pointer has no node
  EXPECT_FALSE(propios.esPropio(250));                     // no such device: the error is caught
  EXPECT_FALSE(propios.esPropio(-1));

  // The answer is kept until told that devices changed.
  ponerNodo(virtual_, "/dev/input/event43");
  EXPECT_TRUE(propios.esPropio(virtual_));
  propios.olvidar();
  EXPECT_FALSE(propios.esPropio(virtual_));

  OrigenesPropiosX11 sinDispositivo(dpy, "");
  EXPECT_FALSE(sinDispositivo.esPropio(otro));
}

}  // namespace
}  // namespace tramola::linux_
