/*
 * Plays the application's own process and its updater. The updater reaches the program through
 * delegado_, set by crearControlador() and cleared when the controller is destroyed. An update
 * that encontrar() leaves to the application waits in pendiente_ until the user checks for updates
 * or terminar() drops it.
 */
#include "backends/sim/instancia_sim.h"

namespace tramola::sim {

std::vector<AppEnEjecucion> InstanciaSim::aplicaciones() const {
  std::vector<AppEnEjecucion> r{
      AppEnEjecucion{pid_, kIdentificadorApp, "Tramola", PoliticaActivacion::accesorio}};
  for (const auto& a : espacio_.appsEnEjecucion()) r.push_back(a);
  return r;
}

class ActualizadorSim::Controlador final : public ControladorActualizaciones {
 public:
  explicit Controlador(ActualizadorSim& a) : a_(a) {}
  // Without a delegate, encontrar() and terminar() return at once.
  ~Controlador() override { a_.delegado_ = nullptr; }

  void buscarActualizaciones() override {
    a_.anotar({{"accion", "buscar"}, {"feed", feed()}});
    // A version announced in the menu is what the user came for: the package shows it.
    if (auto pendiente = std::exchange(a_.pendiente_, std::nullopt)) {
      // The pending version was already taken out of pendiente_, so a second check does not show
      // it again.
      a_.mostrarVentana(*pendiente);
      a_.delegado_->alAtenderActualizacion();
    }
  }
  bool buscaAutomaticamente() const override { return a_.automatico; }
  void fijarBuscaAutomaticamente(bool si) override {
    a_.automatico = si;
    a_.anotar({{"accion", "automatico"}, {"valor", si}});
  }

  nlohmann::json feed() const {
    auto f = a_.delegado_->direccionFeed();
    // A delegate that gives no address is logged as a JSON null.
    return f ? nlohmann::json(*f) : nlohmann::json();
  }

 private:
  ActualizadorSim& a_;
};

std::unique_ptr<ControladorActualizaciones> ActualizadorSim::crearControlador(
    DelegadoActualizador& delegado) {
  // Must be set before feed() is called below, which reads the address through it. The delegate is
  // not owned and has to outlive the controller.
  delegado_ = &delegado;
  auto c = std::make_unique<Controlador>(*this);
  anotar({{"accion", "arrancar"}, {"feed", c->feed()}, {"automatico", automatico}});
  return c;
}

void ActualizadorSim::encontrar(const std::string& version, bool enFoco) {
  if (!delegado_) return;
  // A delegate without gentle reminders is not asked: the package shows its own window. Otherwise
  // mostrarPorSuCuenta() decides.
  bool propia = !delegado_->admiteRecordatoriosSuaves() || delegado_->mostrarPorSuCuenta(enFoco);
  anotar({{"accion", "encontrada"}, {"version", version}, {"enFoco", enFoco}});
  delegado_->alMostrarActualizacion(propia, ActualizacionEncontrada{version});
  if (propia) {
    mostrarVentana(version);
  } else {
    // A later find left to the application replaces this version.
    pendiente_ = version;
  }
}

void ActualizadorSim::terminar() {
  if (!delegado_) return;
  pendiente_.reset();
  anotar({{"accion", "terminada"}});
  delegado_->alTerminarActualizacion();
}

void ActualizadorSim::mostrarVentana(const std::string& version) {
  anotar({{"accion", "ventana"}, {"version", version}});
}

void ActualizadorSim::anotar(nlohmann::json campos) {
  bitacora_.anotar(reloj_.t(), "actualizador", std::move(campos));
}

}  // namespace tramola::sim
