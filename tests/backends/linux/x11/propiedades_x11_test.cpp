/*
 * Writes raw properties on a small window or on the root, as applications and window managers do,
 * and checks what the readers make of them: pid, window lists, class, title and active window.
 * Writing and reading share the fixture's connection, so each read sees the write before it.
 * Values that are absent, of the wrong type or on a destroyed window must come back as nullopt.
 */
#include "backends/linux/x11/propiedades_x11.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

#include "backends/linux/conexion_prueba.h"

namespace tramola::linux_ {
namespace {

class PropiedadesX11Test : public prueba::ConexionPrueba {
 protected:
  void SetUp() override {
    ConexionPrueba::SetUp();
    if (!preparada()) return;
    // It is never mapped: properties can be set and read on an unmapped window just the same.
    ventana = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  }
  // `n` counts items of the given format, not bytes. For format 32 Xlib takes an array of `long`,
  // even where a long has 64 bits, which is why callers pass `long` and not a 32-bit type.
  void poner(const char* nombre, const char* tipo, int formato, const void* datos, int n) {
    XChangeProperty(dpy, ventana, XInternAtom(dpy, nombre, False), XInternAtom(dpy, tipo, False),
                    formato, PropModeReplace, static_cast<const unsigned char*>(datos), n);
    XSync(dpy, False);
  }
  Window ventana = 0;
};

TEST_F(PropiedadesX11Test, LeeListasPidClaseYTitulo) {
  if (!preparada()) return;
  long pid = 4321;
  poner("_NET_WM_PID", "CARDINAL", 32, &pid, 1);
  long ventanas[] = {0x400001, 0x400002, 0x400003};
  poner("_NET_CLIENT_LIST", "WINDOW", 32, ventanas, 3);
  // Instance and class, each ended by a NUL: 10 + 10 = 20 bytes. The length is explicit because
  // strlen would stop at the first NUL.
  poner("WM_CLASS", "STRING", 8, "navegador\0Navegador\0", 20);
  const std::string titulo = "Año nuevo — ñandú";
  poner("_NET_WM_NAME", "UTF8_STRING", 8, titulo.data(), static_cast<int>(titulo.size()));

  EXPECT_EQ(pidDeVentana(dpy, ventana), 4321);
  EXPECT_EQ(leerVentanas(dpy, ventana, "_NET_CLIENT_LIST"),
            (std::vector<unsigned long>{0x400001, 0x400002, 0x400003}));
  EXPECT_EQ(claseDeVentana(dpy, ventana), (ClaseVentana{"navegador", "Navegador"}));
  EXPECT_EQ(tituloDeVentana(dpy, ventana), titulo);
}

TEST_F(PropiedadesX11Test, TituloDeWmNameEnLatin1SinNetWmName) {
  if (!preparada()) return;
  const char latin1[] = "Canci\xF3n";  // "Canción" in ISO 8859-1
  // Seven bytes in Latin-1; the expected title has eight, since ó takes two in UTF-8.
  poner("WM_NAME", "STRING", 8, latin1, 7);
  EXPECT_EQ(tituloDeVentana(dpy, ventana), "Canción");
}

TEST_F(PropiedadesX11Test, WmClassSinElUltimoNulYAusencias) {
  if (!preparada()) return;
  // 5 + 1 + 5 = 11 bytes leave the literal's final NUL out, so the class name ends where the
  // property does.
  poner("WM_CLASS", "STRING", 8, "xterm\0XTerm", 11);
  EXPECT_EQ(claseDeVentana(dpy, ventana), (ClaseVentana{"xterm", "XTerm"}));
  // Absent properties, a pid of another type and a window that is gone: none, no log line.
  EXPECT_EQ(tituloDeVentana(dpy, ventana), std::nullopt);
  poner("_NET_WM_PID", "STRING", 8, "12", 2);
  EXPECT_EQ(pidDeVentana(dpy, ventana), std::nullopt);
  EXPECT_EQ(ventanaActiva(dpy), std::nullopt);
  XDestroyWindow(dpy, ventana);
  XSync(dpy, False);
  // Asking for a property of a destroyed window raises BadWindow in the server; the reader has to
  // turn that into nullopt, as Xlib's default error handler would end the process.
  EXPECT_EQ(claseDeVentana(dpy, ventana), std::nullopt);
  EXPECT_EQ(leerCardinales(dpy, ventana, "_NET_WM_PID"), std::nullopt);
  EXPECT_TRUE(registro.lineas.empty());
}

TEST_F(PropiedadesX11Test, VentanaActivaDeLaRaiz) {
  if (!preparada()) return;
  long activa = static_cast<long>(ventana);
  XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False),
                  XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&activa), 1);
  EXPECT_EQ(ventanaActiva(dpy), ventana);
  activa = 0;  // the window manager's way of saying that no window is active
  XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False),
                  XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&activa), 1);
  EXPECT_EQ(ventanaActiva(dpy), std::nullopt);
}

}  // namespace
}  // namespace tramola::linux_
