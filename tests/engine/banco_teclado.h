#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ajustes/esquema_ajustes.h"
#include "app/aplicacion.h"
#include "backends/sim/escritorio.h"
#include "engine/acciones_gestos.h"
#include "engine/teclas.h"
#include "escenario/extension.h"
#include "montar_escritorio.h"

namespace tramola::prueba {

// Tramola started on a simulated desktop described as a scenario's `escritorio`, with its taps in
// the event stream. Every test ends with the queue drained and, once the application is gone, no
// element handle left alive.
class BancoTeclado : public ::testing::Test {
 protected:
  BancoTeclado() {
    registrarValoresPorOmision(e.preferencias);
    e.eventos.marcaPropia = kMarcaPropia;
  }

  void TearDown() override {
    e.avanzar(0);
    app.reset();
    EXPECT_EQ(e.accesibilidad.referenciasVivas(), 0) << "an element handle was not released";
  }

  void arrancar(const std::string& escritorio = "{}") {
    montarEscritorio(e, escritorio);
    for (const auto& x : escenario::extensiones()) {
      if (x.completarEscritorio) x.completarEscritorio(e);
    }
    app.emplace(e.plataforma());
    app->despachador.alEjecutar([this](const Accion& a) { acciones.push_back(a.nombre); });
    app->motor.arrancarMotor();
  }

  // As the settings window or the user would: the engine's snapshot follows at once.
  void ajustar(std::string_view clave, std::optional<Valor> v) {
    e.preferencias.escribirDesdeFuera(std::string(clave), v);
  }

  // The actions run so far, after letting the main queue run.
  std::vector<std::string> ejecutadas() {
    e.avanzar(0);
    return acciones;
  }
  int dock() {
    int n = 0;
    for (const auto& a : ejecutadas()) n += a == "mostrarDock";
    return n;
  }

  sim::Escritorio e;
  std::optional<Aplicacion> app;
  std::vector<std::string> acciones;
};

inline Evento teclaAbajo(std::int32_t tecla, Modificadores modificadores = 0,
                         bool repeticion = false, bool marcada = false) {
  Evento ev;
  ev.tipo = tipo_evento::kTeclaAbajo;
  ev.tecla = tecla;
  ev.modificadores = modificadores;
  ev.autorepeticion = repeticion;
  if (marcada) ev.datosUsuario = kMarcaPropia;
  return ev;
}

inline Evento multimedia(std::uint32_t tecla, bool presionada, bool marcada = false) {
  Evento ev = eventoTeclaMultimedia(tecla, presionada);
  if (!marcada) ev.datosUsuario = 0;
  return ev;
}

}  // namespace tramola::prueba
