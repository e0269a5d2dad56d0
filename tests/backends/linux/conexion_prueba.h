#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "backends/linux/servicios_prueba.h"
#include "backends/linux/x11/conexion_x11.h"
#include "backends/posix/utiles_posix.h"

namespace tramola::linux_::prueba {

// Tramola's X connection on an X server of its own (skipped without Xvfb). A fixture that adds
// to it calls this SetUp first and stops when it skipped or failed.
class ConexionPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!existe(ServidorX::kXvfb)) GTEST_SKIP() << "falta Xvfb (paquete xvfb)";
    servidor.emplace();
    ASSERT_FALSE(servidor->nombre().empty()) << "Xvfb no arrancó";
    std::string error;
    conexion = ConexionX11::abrir(servidor->nombre(), registro, error);
    ASSERT_TRUE(conexion) << error;
    dpy = conexion->pantalla();
  }
  bool preparada() const { return !IsSkipped() && !HasFatalFailure(); }

  std::optional<ServidorX> servidor;
  posix::prueba::RegistroMemoria registro;
  std::unique_ptr<ConexionX11> conexion;
  Display* dpy = nullptr;
};

}  // namespace tramola::linux_::prueba
