/*
 * Joins a touchpad source, an opener and the reading thread into the engine's multitouch
 * interface. cargar() has to succeed first: until then there is no reader, the device list is null
 * and the other calls do nothing. Listing gives each device path an id and notes it in porId_,
 * where iniciarDispositivo() finds the path to open.
 */
#include "backends/linux/evdev/multitouch_linux.h"

#include <vector>

namespace tramola::linux_ {
namespace {

class ListaLinux final : public ListaDispositivosMT {
 public:
  explicit ListaLinux(std::vector<DispositivoMT> d) : d_(std::move(d)) {}
  std::size_t cantidad() const override { return d_.size(); }
  DispositivoMT dispositivo(std::size_t i) const override { return d_.at(i); }

 private:
  std::vector<DispositivoMT> d_;
};

}  // namespace

MultitouchLinux::MultitouchLinux(RegistroSistema& registro, std::unique_ptr<FuenteTouchpads> fuente,
                                 AbridorTouchpad abrir)
    : registro_(registro), fuente_(std::move(fuente)), abrir_(std::move(abrir)) {}

MultitouchLinux::~MultitouchLinux() {
  lector_.reset();  // the thread goes first: it calls into the source
}

bool MultitouchLinux::cargar(std::string& motivo) {
  if (lector_) return true;
  std::string error;
  if (!fuente_->iniciar(error)) {
    motivo = "no se pueden buscar touchpads: " + error;
    return false;
  }
  // The reader's thread runs this callback, not the thread that called cargar().
  lector_ = std::make_unique<LectorToques>(fuente_->descriptorCambios(),
                                           [f = fuente_.get()] { f->atenderCambios(); });
  return true;
}

// A path keeps its id for the life of this object, even across unplugging: paths A, B, A get n,
// n+1, n.
DispositivoMT MultitouchLinux::idDe(const std::string& ruta) {
  auto [it, nuevo] = ids_.try_emplace(ruta, siguienteId_);
  if (nuevo) ++siguienteId_;
  return DispositivoMT{it->second};
}

RefListaDispositivos MultitouchLinux::crearListaDispositivos() {
  if (!lector_) return nullptr;
  std::vector<DispositivoMT> d;
  for (auto& t : fuente_->presentes()) {
    auto id = idDe(t.ruta);
    // Refreshed at each listing; touchpads no longer present keep their old entry.
    porId_[id.id] = t;
    d.push_back(id);
  }
  return std::make_shared<ListaLinux>(std::move(d));
}

void MultitouchLinux::registrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) {
  if (!lector_) return;
  receptores_[d.id] = &receptor;
  lector_->fijarReceptor(d, &receptor);
}

void MultitouchLinux::desregistrarCallbackCuadros(DispositivoMT d, ReceptorCuadros& receptor) {
  auto it = receptores_.find(d.id);
  // Only the receiver now registered can remove itself, so a late call from a replaced one leaves
  // its successor in place.
  if (!lector_ || it == receptores_.end() || it->second != &receptor) return;
  receptores_.erase(it);
  // Waits for a frame being delivered, so the receiver may be destroyed afterwards.
  lector_->fijarReceptor(d, nullptr);
}

void MultitouchLinux::iniciarDispositivo(DispositivoMT d) {
  auto it = porId_.find(d.id);
  if (!lector_ || it == porId_.end()) return;
  const TouchpadPresente& t = it->second;
  AperturaTouchpad a = abrir_(t.ruta);
  if (!a.origen) {
    // Once per node: the engine starts devices again after every wake and count change.
    if (avisados_.insert(t.ruta).second)
      registro_.escribir(lineaTouchpadIlegible(t.ruta, t.nombre, a));
    return;
  }
  // A successful opening lets a later failure of the same node be logged again.
  avisados_.erase(t.ruta);
  lector_->agregar(d, std::move(a.origen), a.descripcion);
}

void MultitouchLinux::detenerDispositivo(DispositivoMT d) {
  if (lector_) lector_->quitar(d);
}

bool MultitouchLinux::leyendo(DispositivoMT d) {
  return lector_ && lector_->leyendo(d);
}

}  // namespace tramola::linux_
