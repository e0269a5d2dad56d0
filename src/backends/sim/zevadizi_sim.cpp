#include "backends/sim/zevadizi_sim.h"

#include <algorithm>

namespace tramola::sim {
namespace {

// The helper's log, as transcript lines without the timestamp.
class DiarioSim final : public DiarioZevadizi {
 public:
  DiarioSim(const RelojSim& reloj, Bitacora& b) : reloj_(reloj), bitacora_(b) {}
  void agregar(std::string_view, std::string_view texto) override {
    bitacora_.anotar(reloj_.t(), "ayudante", {{"texto", texto}});
  }

 private:
  const RelojSim& reloj_;
  Bitacora& bitacora_;
};

}  // namespace

// A failed attempt is logged too and leaves estado as it was.
std::optional<Error> ServicioZevadiziSim::registrar() {
  if (errorRegistro) {
    bitacora_.anotar(reloj_.t(), "registroAyudante", {{"error", *errorRegistro}});
    return Error{*errorRegistro};
  }
  estado = trasRegistrar;
  bitacora_.anotar(reloj_.t(), "registroAyudante", {{"estado", static_cast<int>(estado)}});
  return std::nullopt;
}

void ServicioZevadiziSim::abrirItemsDeInicio() {
  bitacora_.anotar(reloj_.t(), "itemsDeInicio", nlohmann::json::object());
}

// Both ends of one connection.
struct CanalZevadiziSim::Enlace final : ClienteZevadizi {
  explicit Enlace(std::function<void()> f) : alCerrar(std::move(f)) {}
  // The helper replaced this client.
  void invalidar() override {
    if (cerrada) return;
    // Closed at once, although alCerrar is called later from the queue, so calls made in between
    // already fail.
    cerrada = true;
    if (canal)
      canal->alApp(yo.lock(), [this] {
        auto f = alCerrar;
        f();
      });
  }

  // Not owned. The channel's destructor clears it, and invalidar and the connection's destructor
  // check it.
  CanalZevadiziSim* canal = nullptr;
  // Lets the link hand itself to alApp; a strong pointer to itself would keep it from ever being
  // freed.
  std::weak_ptr<Enlace> yo;
  std::function<void()> alCerrar;
  bool viva = true;              // the application still holds it
  bool cerrada = false;          // invalidated by the helper or interrupted by the system
  bool aceptada = false;         // the helper was told of it
  std::uint64_t generacion = 0;  // the run of the helper that accepted it
};

// One run of the helper. z is built from pmset and diario, so they must stay declared before it,
// which also destroys them after it.
struct CanalZevadiziSim::EnProceso {
  EnProceso(RelojSim& reloj, ColaSim& cola, Bitacora& b, LecturasSim& lecturas,
            ProcesosSim& procesos)
      : pmset(procesos),
        diario(reloj, b),
        z(FacilidadesZevadizi{reloj, cola, lecturas, pmset, diario}) {}
  Pmset pmset;
  DiarioSim diario;
  Zevadizi z;
};

// Shares the link and not the Conexion, so holding a proxy does not keep the connection open.
class CanalZevadiziSim::Proxy final : public ZevadiziTapa {
 public:
  Proxy(std::shared_ptr<Enlace> e, std::function<void(const Error&)> alError)
      : e_(std::move(e)), alError_(std::move(alError)) {}
  void configurar(bool activo, std::int64_t minutosBateria, std::int64_t minutosEnchufada,
                  std::int64_t bateriaMinima, Respuesta respuesta) override {
    e_->canal->enviar(
        e_, alError_,
        [=](Zevadizi& z, Respuesta r) {
          z.configurar(activo, minutosBateria, minutosEnchufada, bateriaMinima, std::move(r));
        },
        std::move(respuesta));
  }
  void estado(Respuesta respuesta) override {
    e_->canal->enviar(
        e_, alError_, [](Zevadizi& z, Respuesta r) { z.estado(std::move(r)); },
        std::move(respuesta));
  }

 private:
  std::shared_ptr<Enlace> e_;
  std::function<void(const Error&)> alError_;
};

class CanalZevadiziSim::Conexion final : public ConexionZevadizi {
 public:
  explicit Conexion(std::shared_ptr<Enlace> e) : e_(std::move(e)) {}
  // The application let go of it: the helper hears of the close.
  ~Conexion() override {
    // Replies already queued check this when they come up and are dropped.
    e_->viva = false;
    if (e_->canal) e_->canal->cerrar(e_);
  }
  std::unique_ptr<ZevadiziTapa> proxy(std::function<void(const Error&)> alError) override {
    return std::make_unique<Proxy>(e_, std::move(alError));
  }

 private:
  std::shared_ptr<Enlace> e_;
};

CanalZevadiziSim::CanalZevadiziSim(RelojSim& reloj, ColaSim& cola, Bitacora& b,
                                   ServicioZevadiziSim& servicio, LecturasSim& lecturas,
                                   ProcesosSim& procesos)
    : reloj_(reloj),
      cola_(cola),
      bitacora_(b),
      servicio_(servicio),
      lecturas_(lecturas),
      procesos_(procesos) {}

CanalZevadiziSim::~CanalZevadiziSim() {
  for (auto& debil : enlaces_) {
    if (auto e = debil.lock()) e->canal = nullptr;
  }
}

std::unique_ptr<ConexionZevadizi> CanalZevadiziSim::conectar(std::function<void()> alCerrar) {
  // The list holds links weakly; clearing out the expired ones here keeps it from growing with
  // each connection made.
  std::erase_if(enlaces_, [](const auto& d) { return d.expired(); });
  auto e = std::make_shared<Enlace>(std::move(alCerrar));
  e->canal = this;
  e->yo = e;
  enlaces_.push_back(e);
  return std::make_unique<Conexion>(e);
}

Zevadizi* CanalZevadiziSim::zevadizi() {
  return zevadizi_ ? &zevadizi_->z : nullptr;
}

int CanalZevadiziSim::conexionesAbiertas() const {
  return static_cast<int>(std::count_if(enlaces_.begin(), enlaces_.end(), [](const auto& d) {
    auto e = d.lock();
    return e && e->viva && !e->cerrada;
  }));
}

// Ends the current run and tells the application on each open link the helper had accepted. Links
// that were not accepted yet stay open, and a later call on one can start a new run.
void CanalZevadiziSim::detenerZevadizi() {
  if (!zevadizi_) return;
  zevadizi_.reset();
  ++generacion_;
  for (auto& d : enlaces_) {
    if (auto e = d.lock(); e && e->aceptada && !e->cerrada) {
      e->cerrada = true;
      // The raw pointer is enough, since the task alApp posts holds the link until this has run.
      alApp(e, [e = e.get()] {
        auto f = e->alCerrar;
        f();
      });
    }
  }
}

void CanalZevadiziSim::fijarEstadoServicio(EstadoServicio estado) {
  servicio_.estado = estado;
  if (estado != EstadoServicio::habilitado) detenerZevadizi();
}

// viva is read when the task comes up, not when it is posted, so letting go in between cancels it.
void CanalZevadiziSim::alApp(const std::shared_ptr<Enlace>& e, Tarea tarea) {
  cola_.publicar([e, tarea = std::move(tarea)] {
    if (e->viva) tarea();
  });
}

// A link that is closed, was not accepted or belongs to an earlier run needs no notice. The run is
// checked again when the task comes up, because the helper may have stopped by then.
void CanalZevadiziSim::cerrar(const std::shared_ptr<Enlace>& e) {
  // What the application sent before letting go still reaches the helper, ahead of the close.
  if (e->cerrada || !e->aceptada || !zevadizi_ || e->generacion != generacion_) return;
  cola_.publicar([this, e, g = generacion_] {
    if (zevadizi_ && g == generacion_) zevadizi_->z.desconectado(*e);
  });
}

void CanalZevadiziSim::enviar(const std::shared_ptr<Enlace>& e,
                              const std::function<void(const Error&)>& alError, Operacion operacion,
                              ZevadiziTapa::Respuesta respuesta) {
  auto fallar = [this, e, alError](const std::string& texto) {
    alApp(e, [alError, texto] { alError(Error{texto}); });
  };
  if (e->cerrada) return fallar("la conexión con el ayudante se cerró");
  if (servicio_.estado != EstadoServicio::habilitado || !responde) {
    fallar("no se pudo comunicar con el ayudante");
    e->cerrada = true;
    alApp(e, [e = e.get()] {
      auto f = e->alCerrar;
      f();
    });
    return;
  }
  if (!zevadizi_) {
    zevadizi_ = std::make_unique<EnProceso>(reloj_, cola_, bitacora_, lecturas_, procesos_);
    zevadizi_->z.arrancar();
    zevadizi_->z.anotar("zevadizi listo");
  }
  if (!e->aceptada) {
    e->aceptada = true;
    e->generacion = generacion_;
    cola_.publicar([this, e, g = generacion_] {
      if (zevadizi_ && g == generacion_ && !e->cerrada) zevadizi_->z.aceptar(e);
    });
  }
  cola_.publicar([this, e, fallar, operacion = std::move(operacion),
                  respuesta = std::move(respuesta), g = e->generacion] {
    if (!zevadizi_ || g != generacion_ || e->cerrada) {
      return fallar("se interrumpió la conexión con el ayudante");
    }
    operacion(zevadizi_->z, [this, e, respuesta](std::string linea) {
      bitacora_.anotar(reloj_.t(), "estadoAyudante", {{"linea", linea}});
      alApp(e, [respuesta, linea] { respuesta(linea); });
    });
  });
}

}  // namespace tramola::sim
