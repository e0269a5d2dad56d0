#include "app/estado_permiso.h"

#include <gtest/gtest.h>

#include "backends/sim/escritorio.h"

namespace tramola {
namespace {

class EstadoPermisoTest : public ::testing::Test {
 protected:
  // Builds the state at the current time and records when observers hear from it.
  void crear() {
    permiso_.emplace(e.permisoAccesibilidad, e.cola, e.espacio);
    suscripcion_ = permiso_->suscribir([this] {
      avisos.push_back({e.t(), permiso_->concedido()});
    });
  }
  EstadoPermiso& permiso() { return *permiso_; }
  void destruir() {
    suscripcion_.quitar();
    permiso_.reset();
  }

  sim::Escritorio e;
  std::vector<std::pair<double, bool>> avisos;

 private:
  std::optional<EstadoPermiso> permiso_;
  Suscripcion suscripcion_;
};

TEST_F(EstadoPermisoTest, SigueAlPermisoDentroDeUnIntervaloYSoloAvisaLosCambios) {
  e.eventos.permiso.desde = std::nullopt;
  crear();
  EXPECT_FALSE(permiso().concedido());
  e.avanzarHasta(5.0);
  e.eventos.permiso.desde = 5.0;  // granted at 5
  e.avanzarHasta(9.5);
  e.eventos.permiso.desde = std::nullopt;  // revoked at 9.5
  e.avanzarHasta(20);
  EXPECT_EQ(avisos, (std::vector<std::pair<double, bool>>{{6.0, true}, {10.0, false}}));
  // It keeps polling after all: one timer for the life of the object.
  EXPECT_EQ(e.cola.temporizadores(), 1);
}

TEST_F(EstadoPermisoTest, ElTemporizadorMuereConElObjeto) {
  crear();
  destruir();
  EXPECT_EQ(e.cola.temporizadores(), 0);
  e.avanzar(10);  // nothing left to reach the destroyed object
}

TEST_F(EstadoPermisoTest, PedirElPermisoDejaPreguntarAlSistemaYAbreSusAjustes) {
  e.eventos.permiso.desde = std::nullopt;
  crear();
  permiso().pedirPermiso();
  permiso().pedirPermiso();
  EXPECT_EQ(e.permisoAccesibilidad.pedidos, 2);
  auto abiertos = e.bitacora.efectos("abrir");
  ASSERT_EQ(abiertos.size(), 2u);
  EXPECT_EQ(abiertos[0].campos["url"],
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
  EXPECT_FALSE(permiso().concedido());
  EXPECT_TRUE(avisos.empty());
}

}  // namespace
}  // namespace tramola
