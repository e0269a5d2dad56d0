/*
 * Turns the desktop adapter's front-window notices into a kept front application, which the
 * queries about running programs read without asking the desktop. Each notice makes frenteCambio()
 * rebuild `app_` first and only then reaches the listeners. Opening things, paths and icons are
 * handed straight to GIO.
 */
#include "backends/linux/wayland/espacio_trabajo_wayland.h"

#include <algorithm>
#include <utility>

namespace tramola::linux_ {

EspacioTrabajoWayland::EspacioTrabajoWayland(EscritorioWayland& escritorio,
                                             RegistroSistema& registro)
    : escritorio_(escritorio), registro_(registro), gio_(registro) {
  // Run once by hand, since the adapter may already know a front window and the subscription
  // reports only later changes.
  frenteCambio();
  frente_ = escritorio_.alCambiarFrente([this] {
    frenteCambio();
    // Told after the kept application is current, so that a listener reads the new one.
    auto oyentes = oyentes_;
    for (const auto& f : oyentes) {
      // The copied list keeps the loop valid while listeners come and go; one dropped meanwhile
      // has been emptied and is skipped.
      if (*f) (*f)();
    }
  });
}

void EspacioTrabajoWayland::frenteCambio() {
  const auto& f = escritorio_.frente();
  if (!f) {
    app_.reset();
    return;
  }
  AppEnEjecucion a;
  a.pid = f->pid;
  // Only the id and name come from the kept entry; the pid is the current window's.
  if (auto kept = entradaPorAppId_.find(f->appId); kept != entradaPorAppId_.end()) {
    a.bundleId = kept->second.id;
    a.nombre = kept->second.nombre;
  } else if (!f->appId.empty() || f->pid > 0) {
    a.bundleId = gio_.idDe({.id = f->appId, .clase = f->appId, .instancia = {}, .pid = f->pid});
    if (a.bundleId) {
      a.nombre = gio_.nombreDe(*a.bundleId).value_or(*a.bundleId);
      // Failed lookups are not kept, so they are tried again; nor is an empty app id, which would
      // match unrelated windows.
      if (!f->appId.empty()) entradaPorAppId_.emplace(f->appId, Entrada{*a.bundleId, a.nombre});
    }
  }
  if (!a.bundleId) {
    a.nombre = f->appId.empty() ? f->titulo : f->appId;
    // Only consecutive repeats are silenced: the unmatched ids A, A, B, A write three lines.
    if (!f->appId.empty() && f->appId != dichoSinEntrada_) {
      registro_.escribir("Tramola: la app del frente (" + f->appId +
                         ") no tiene un archivo .desktop que la nombre: las excepciones y las "
                         "reglas por app no la reconocen");
      dichoSinEntrada_ = f->appId;
    }
  }
  app_ = std::move(a);
}

std::string_view EspacioTrabajoWayland::bundleDelFrente() const {
  // The view points into `app_`, so it holds only until the next front change.
  return app_ && app_->bundleId ? std::string_view(*app_->bundleId) : std::string_view();
}

std::vector<AppEnEjecucion> EspacioTrabajoWayland::appsEnEjecucion() const {
  if (!app_) return {};
  return {*app_};
}

std::optional<std::string> EspacioTrabajoWayland::rutaDeApp(const std::string& bundleId) const {
  return gio_.rutaDeApp(bundleId);
}

bool EspacioTrabajoWayland::abrirApp(const std::string& bundleId, bool /*activar*/) {
  // A program cannot raise another's window on Wayland: launching it again is what brings a
  // running application forward (a single-instance application activates its window).
  return gio_.lanzar(bundleId);
}

bool EspacioTrabajoWayland::abrirUrl(const std::string& url) {
  return gio_.abrirUrl(url);
}

std::optional<std::string> EspacioTrabajoWayland::iconoDeArchivo(const std::string& ruta) const {
  return gio_.iconoDeArchivo(ruta);
}

Suscripcion EspacioTrabajoWayland::alCambiarFrente(std::function<void()> f) const {
  auto oyente = std::make_shared<std::function<void()>>(std::move(f));
  oyentes_.push_back(oyente);
  return Suscripcion([this, oyente] {
    *oyente = nullptr;  // not even for a change being told now
    std::erase(oyentes_, oyente);
  });
}

}  // namespace tramola::linux_
