/*
 * Keeps a list of simulated trackpads and hands contact frames to whoever registered for them. A
 * frame gets through only when its trackpad has a receiver and has been started, two independent
 * switches that can be set in either order. Registering, starting and their opposites write a
 * transcript line even for a device that is no longer plugged in.
 */
#include "backends/sim/multitouch_sim.h"

namespace tramola::sim {
namespace {

class ListaSim final : public ListaDispositivosMT {
 public:
  ListaSim(Bitacora& b, std::vector<DispositivoMT> d)
      : vida_(b, "listaDispositivos"), d_(std::move(d)) {}
  std::size_t cantidad() const override { return d_.size(); }
  DispositivoMT dispositivo(std::size_t i) const override { return d_.at(i); }

 private:
  ContadorVida vida_;
  std::vector<DispositivoMT> d_;
};

}  // namespace

bool MultitouchSim::cargar(std::string& motivo) {
  if (disponibilidad.en(reloj_.t())) return true;
  motivo = kSinMultitouch;
  return false;
}

// The list is a snapshot: plugging or unplugging later does not alter one already handed out.
RefListaDispositivos MultitouchSim::crearListaDispositivos() {
  if (!disponibilidad.en(reloj_.t())) return nullptr;
  std::vector<DispositivoMT> d;
  for (const auto& t : trackpads_) d.push_back(DispositivoMT{t.id});
  return std::make_shared<ListaSim>(bitacora_, std::move(d));
}

// The pointer holds only until conectar() changes the vector.
MultitouchSim::Trackpad* MultitouchSim::buscar(DispositivoMT d) {
  for (auto& t : trackpads_) {
    if (t.id == d.id) return &t;
  }
  return nullptr;
}

void MultitouchSim::anotar(const char* accion, DispositivoMT d) {
  bitacora_.anotar(reloj_.t(), "trackpad", {{"accion", accion}, {"dispositivo", d.id}});
}

void MultitouchSim::registrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) {
  if (auto t = buscar(d)) t->receptor = &receptor;
  anotar("registrar", d);
}

void MultitouchSim::desregistrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) {
  // Only the current receiver is removed, so a late call from a replaced one leaves its successor
  // in place.
  if (auto t = buscar(d); t && t->receptor == &receptor) t->receptor = nullptr;
  anotar("desregistrar", d);
}

void MultitouchSim::iniciarDispositivo(DispositivoMT d) {
  if (auto t = buscar(d)) t->iniciado = true;
  anotar("iniciar", d);
}

void MultitouchSim::detenerDispositivo(DispositivoMT d) {
  if (auto t = buscar(d)) t->iniciado = false;
  anotar("detener", d);
}

// Ids are not reused: on a new object conectar(2) gives 1 and 2, conectar(1) drops 2, and
// conectar(2) then adds 3, so a handle to the old device finds nothing.
void MultitouchSim::conectar(int n) {
  while (static_cast<int>(trackpads_.size()) < n) trackpads_.push_back(Trackpad{siguienteId_++});
  while (static_cast<int>(trackpads_.size()) > n && !trackpads_.empty()) trackpads_.pop_back();
}

int MultitouchSim::escuchados() const {
  int n = 0;
  for (const auto& t : trackpads_) n += (t.receptor != nullptr && t.iniciado);
  return n;
}

bool MultitouchSim::enviarCuadro(std::size_t indice, const std::vector<Punto>& dedos,
                                 double marcaTiempo) {
  if (indice >= trackpads_.size()) return false;
  const auto& t = trackpads_[indice];
  if (!t.receptor || !t.iniciado) return false;
  // One buffer serves every frame; the next one overwrites its contents.
  buffer_.clear();
  for (const auto& d : dedos) buffer_.push_back({static_cast<float>(d.x), static_cast<float>(d.y)});
  t.receptor->alRecibirCuadro(DispositivoMT{t.id}, buffer_, marcaTiempo);
  return true;
}

}  // namespace tramola::sim
