#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "backends/linux/wayland/comun/portapapeles_data_control.h"
#include "backends/linux/wayland/escritorio_wayland.h"
#include "backends/linux/wayland/wlroots/ipc_sway.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// sway, through its IPC socket (SWAYSOCK): the front window kept from the window and workspace
// events it sends on a connection subscribed to them, so that frente() and alFrente() ask
// nothing; the verbs as commands on a second connection, each bounded by a time-out; the screens
// from its outputs, each one's work area the rectangle of the workspace it shows (sway leaves
// the bars out of it). The clipboard is the data-control one, on a Wayland connection of its own.
//
// sway has no minimised state: minimizar() moves the window to the scratchpad, which hides it
// as minimising does and from where the user's own `scratchpad show` brings it back (the window
// comes back floating). sway has no window overview.
class EscritorioWlroots final : public EscritorioWayland {
 public:
  // How long one request to sway may wait for its answer.
  static constexpr int kPlazoMs = 500;

  // Connects to the sway SWAYSOCK names; none, with `motivo`, when it cannot.
  static std::unique_ptr<EscritorioWlroots> crear(RegistroSistema& registro, std::string& motivo);

  EscritorioWlroots(RegistroSistema& registro, std::string rutaSocket,
                    std::unique_ptr<IpcSway> ordenes, std::unique_ptr<IpcSway> eventos,
                    std::unique_ptr<PortapapelesDataControl> portapapeles,
                    std::string motivoPortapapeles);
  ~EscritorioWlroots() override;

  std::string_view nombre() const override { return "sway"; }
  void conectar(VigiaDescriptores& vigia) override;
  const std::optional<FrenteWayland>& frente() const override { return frente_; }
  Suscripcion alCambiarFrente(std::function<void()> f) override;
  bool abrirVistaGeneral() override { return false; }
  std::optional<std::string> impedimento(FacilidadWayland f) const override;

  VentanaAlFrente alFrente() override;
  std::optional<std::string> titulo(const Ventana& v) override;
  std::optional<Rect> marco(const Ventana& v) override;
  bool fijarMarco(const Ventana& v, const Rect& marco) override;
  bool minimizar(const Ventana& v) override;
  bool fijarPantallaCompleta(const Ventana& v, bool si) override;

  std::vector<Pantalla> pantallas() const override;
  std::optional<Pantalla> pantallaPrincipal() const override;

  void escribirUrls(const std::vector<UrlArchivo>& urls) override;

  // The handles of windows alive, for tests that check every one was released.
  int ventanasVivas() const { return *vivas_; }

  // What one of sway's window containers says of the window in it; none for a container that
  // holds no window (a split, a workspace).
  static std::optional<FrenteWayland> frenteDe(const nlohmann::json& contenedor);

 private:
  void alEvento(std::uint32_t tipo, const nlohmann::json& evento);
  void cambiarFrente(std::optional<FrenteWayland> nuevo);
  // Asks on the command connection, opening it again if an earlier request broke it.
  std::optional<nlohmann::json> pedir(std::uint32_t tipo, std::string_view carga) const;
  bool ordenar(const Ventana& v, const std::string& orden);
  std::optional<nlohmann::json> contenedor(std::uint32_t id) const;
  static std::uint32_t idDe(const Ventana& v);

  RegistroSistema& registro_;
  std::string rutaSocket_;
  mutable std::unique_ptr<IpcSway> ordenes_;
  std::unique_ptr<IpcSway> eventos_;
  std::unique_ptr<PortapapelesDataControl> portapapeles_;
  std::string motivoPortapapeles_;
  Suscripcion vigilancia_;
  bool eventosPerdidos_ = false;
  std::optional<FrenteWayland> frente_;
  std::map<int, std::shared_ptr<std::function<void()>>> oyentes_;
  int proximoOyente_ = 0;
  std::shared_ptr<int> vivas_ = std::make_shared<int>(0);
};

// sway where SWAYSOCK names its socket; elsewhere another wlroots compositor's foreign-toplevel
// list (EscritorioToplevelsWlr: the front window only); none, with `motivo` in one line, where
// neither answers.
std::unique_ptr<EscritorioWayland> crearEscritorioWlroots(RegistroSistema& registro,
                                                          std::string& motivo);

}  // namespace tramola::linux_
