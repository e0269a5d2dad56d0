#pragma once

#include <string>
#include <vector>

#include "ajustes/esquema_ajustes.h"
#include "backends/sim/escritorio.h"
#include "backends/sim/trayecto.h"
#include "engine/acciones_gestos.h"
#include "engine/ajustes_motor.h"
#include "engine/despachador.h"
#include "engine/reconocedor_gestos.h"

namespace tramola::prueba {

// One contact frame of a script: when, and where each finger is.
struct Cuadro {
  double t;
  std::vector<Punto> dedos;
};

// `n` fingers side by side, 0.02 apart, whose centroid is (cx, cy).
inline std::vector<Punto> dedos(int n, double cx, double cy) {
  std::vector<Punto> d;
  for (int i = 0; i < n; ++i) d.push_back({cx + 0.02 * (i - (n - 1) / 2.0), cy});
  return d;
}

// The fingers of one frame, as a touchpad hands them on.
inline std::vector<Dedo> aDedos(const std::vector<Punto>& d) {
  std::vector<Dedo> r;
  for (const auto& p : d) r.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  return r;
}

inline Cuadro cuadro(double t, int n, double cx, double cy) {
  return {t, dedos(n, cx, cy)};
}
inline Cuadro levantar(double t) {
  return {t, {}};
}

// Frames every 1/90 s from (x0, y0) to (x1, y1) over `duracion`, starting at t0 (no lift).
inline std::vector<Cuadro> mover(double t0, int n, double x0, double y0, double x1, double y1,
                                 double duracion) {
  sim::Trayecto trayecto(t0, dedos(n, x0, y0), dedos(n, x1, y1), duracion, 90);
  std::vector<Cuadro> r(trayecto.cuadros());
  for (std::size_t k = 0; k < r.size(); ++k) {
    r[k].t = trayecto.tiempo(k);
    trayecto.dedos(k, r[k].dedos);
  }
  return r;
}

inline std::vector<Cuadro> unir(std::initializer_list<std::vector<Cuadro>> partes) {
  std::vector<Cuadro> r;
  for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// The recogniser on a simulated desktop, with every action it queues written down as text
// ("teclaMultimedia 115", "clickMedioSintetico", "abrirMissionControl true") when it runs.
class BancoGestos {
 public:
  BancoGestos() {
    registrarValoresPorOmision(e.preferencias);
    recargar();
    despachador.alEjecutar([this](const Accion& a) {
      std::string s = a.nombre;
      for (const auto& [k, v] : a.args) {
        s += ' ';
        if (auto n = v.como<std::int64_t>()) s += std::to_string(*n);
        if (auto b = v.como<bool>()) s += *b ? "true" : "false";
      }
      acciones.push_back(s);
    });
  }

  void recargar() { recargarAjustesMotor(ajustes, e.preferencias, e.archivos); }
  void ajustar(const char* clave, Valor v) {
    e.preferencias.escribirDesdeFuera(clave, v);
    recargar();
  }

  // Delivers each frame at its own virtual time, then runs what was queued.
  void enviar(const std::vector<Cuadro>& guion) {
    for (const auto& c : guion) {
      e.avanzarHasta(c.t);
      enviarUno(c.dedos, c.t);
    }
    e.avanzar(0);
  }

  void enviarUno(const std::vector<Punto>& d, double t) {
    reconocedor.alRecibirCuadro(DispositivoMT{1}, aDedos(d), t);
  }

  sim::Escritorio e;
  AjustesMotor ajustes;
  Despachador despachador{e.cola};
  AccionesGestos accionesGestos{e.eventos, e.dock};
  DespachoGestos gestos{despachador, accionesGestos};
  ReconocedorGestos reconocedor{ajustes, e.reloj, gestos};
  std::vector<std::string> acciones;
};

}  // namespace tramola::prueba
