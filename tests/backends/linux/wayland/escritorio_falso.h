/*
 * Keeps one optional front window as the state that the window calls answer from. Setting it
 * replaces the stored value first and then calls the listeners, synchronously, so they already
 * read the new one. A handle from `alFrente` carries the number of the window in front at that
 * moment, and title, frame and window operations work only while that number is still the front
 * one.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/objeto_contado_linux.h"
#include "backends/linux/wayland/escritorio_wayland.h"

namespace tramola::linux_::prueba {

// A Wayland desktop's adapter that says what the test sets: the front window, what it cannot do,
// and what was asked of it.
class EscritorioFalso final : public EscritorioWayland {
 public:
  std::string_view nombre() const override { return "falso"; }
  void conectar(VigiaDescriptores&) override { ++conexiones; }
  const std::optional<FrenteWayland>& frente() const override { return frente_; }
  Suscripcion alCambiarFrente(std::function<void()> f) override {
    auto oyente = std::make_shared<std::function<void()>>(std::move(f));
    oyentes_.push_back(oyente);
    // The list and this closure share the function, so emptying it also reaches the copy that
    // `fijarFrente` may be walking. The closure uses `this`: it has to run while the desktop
    // exists.
    return Suscripcion([this, oyente] {
      *oyente = nullptr;
      std::erase(oyentes_, oyente);
    });
  }
  bool abrirVistaGeneral() override {
    // Counted even when an entry in `impedimentos` makes the call fail.
    ++vistas;
    return !impedimentos.contains(FacilidadWayland::vistaGeneral);
  }
  std::optional<std::string> impedimento(FacilidadWayland f) const override {
    auto i = impedimentos.find(f);
    if (i == impedimentos.end()) return std::nullopt;
    return i->second;
  }

  // The desktop says another window has the keyboard (none: no window has it).
  void fijarFrente(std::optional<FrenteWayland> f) {
    frente_ = std::move(f);
    // Walks a copy, since a listener may subscribe or cancel meanwhile. One added now first hears
    // the next change.
    auto oyentes = oyentes_;
    for (const auto& o : oyentes) {
      if (*o) (*o)();
    }
  }

  // Ventanas: the front window only.
  VentanaAlFrente alFrente() override {
    if (!frente_) return {};
    return {Ventana::adoptar(new Objeto(frente_->numero, vivas_)), frente_->pid, frente_->numero,
            frente_->dialogo, frente_->modal};
  }
  std::optional<std::string> titulo(const Ventana& v) override {
    if (!vigente(v)) return std::nullopt;
    return frente_->titulo;
  }
  std::optional<Rect> marco(const Ventana& v) override {
    if (!vigente(v)) return std::nullopt;
    return marco_;
  }
  bool fijarMarco(const Ventana& v, const Rect& m) override {
    if (!vigente(v)) return false;
    marco_ = m;
    return true;
  }
  bool minimizar(const Ventana& v) override { return vigente(v); }
  bool fijarPantallaCompleta(const Ventana& v, bool) override { return vigente(v); }
  std::vector<Pantalla> pantallas() const override { return {}; }
  std::optional<Pantalla> pantallaPrincipal() const override { return std::nullopt; }
  void escribirUrls(const std::vector<UrlArchivo>& urls) override { copiadas = urls; }

  int ventanasVivas() const { return *vivas_; }

  std::map<FacilidadWayland, std::string> impedimentos;
  int conexiones = 0;
  int vistas = 0;
  std::vector<UrlArchivo> copiadas;

 private:
  class Objeto final : public ObjetoContadoLinux {
   public:
    Objeto(std::uint32_t numero, std::shared_ptr<int> vivas)
        : ObjetoContadoLinux(std::move(vivas)), numero(numero) {}
    const std::uint32_t numero;
  };
  // With a handle for window 7, setting 8 in front makes this false; setting 7 again makes it
  // true. An empty front never matches.
  bool vigente(const Ventana& v) const {
    auto* o = dynamic_cast<Objeto*>(v.objeto());
    return o && frente_ && o->numero == frente_->numero;
  }

  std::optional<FrenteWayland> frente_;
  // One frame for whichever window is in front: it survives a change of front.
  Rect marco_{0, 0, 400, 300};
  std::vector<std::shared_ptr<std::function<void()>>> oyentes_;
  // Shared with each `Objeto`, so the counter outlives the desktop if a handle does.
  std::shared_ptr<int> vivas_ = std::make_shared<int>(0);
};

}  // namespace tramola::linux_::prueba
