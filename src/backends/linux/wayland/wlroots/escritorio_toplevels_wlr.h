#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backends/linux/wayland/comun/conexion_wayland.h"
#include "backends/linux/wayland/comun/portapapeles_data_control.h"
#include "backends/linux/wayland/escritorio_wayland.h"
#include "platform/registro_sistema.h"

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace tramola::linux_ {

// A wlroots compositor other than sway (Hyprland, river, labwc, Wayfire): the front window from
// zwlr_foreign_toplevel_manager_v1, kept current from its events (app id, title, activated; no
// process id, which the protocol does not give). The protocol minimises and puts in full screen,
// but says nothing of frames or screens: fijarMarco and the screens are not offered here, and
// the settings window says so. The clipboard is the data-control one.
class EscritorioToplevelsWlr final : public EscritorioWayland {
 public:
  // None, with `motivo`, where the compositor does not offer the protocol.
  static std::unique_ptr<EscritorioToplevelsWlr> crear(RegistroSistema& registro,
                                                       std::string& motivo);
  ~EscritorioToplevelsWlr() override;

  std::string_view nombre() const override { return nombre_; }
  void conectar(VigiaDescriptores& vigia) override;
  const std::optional<FrenteWayland>& frente() const override { return frente_; }
  Suscripcion alCambiarFrente(std::function<void()> f) override;
  bool abrirVistaGeneral() override { return false; }
  std::optional<std::string> impedimento(FacilidadWayland f) const override;

  VentanaAlFrente alFrente() override;
  std::optional<std::string> titulo(const Ventana& v) override;
  std::optional<Rect> marco(const Ventana& /*v*/) override { return std::nullopt; }
  bool fijarMarco(const Ventana& /*v*/, const Rect& /*marco*/) override { return false; }
  bool minimizar(const Ventana& v) override;
  bool fijarPantallaCompleta(const Ventana& v, bool si) override;

  std::vector<Pantalla> pantallas() const override { return {}; }
  std::optional<Pantalla> pantallaPrincipal() const override { return std::nullopt; }

  void escribirUrls(const std::vector<UrlArchivo>& urls) override;

  // A window as the protocol's events described it, and what the next `done` brings.
  struct Toplevel {
    std::uint32_t numero = 0;
    std::string appId, titulo;
    bool activado = false, dialogo = false;
    std::string appIdNuevo, tituloNuevo;
    bool activadoNuevo = false, dialogoNuevo = false;
  };
  // Called by the protocol's listeners.
  void alAparecer(zwlr_foreign_toplevel_handle_v1* h);
  void alTerminarCambios(zwlr_foreign_toplevel_handle_v1* h);
  void alCerrar(zwlr_foreign_toplevel_handle_v1* h);
  Toplevel* toplevel(zwlr_foreign_toplevel_handle_v1* h);

 private:
  EscritorioToplevelsWlr(RegistroSistema& registro, std::unique_ptr<ConexionWayland> conexion,
                         zwlr_foreign_toplevel_manager_v1* gestor,
                         std::unique_ptr<PortapapelesDataControl> portapapeles,
                         std::string motivoPortapapeles);
  void cambiarFrente(std::optional<FrenteWayland> nuevo);
  zwlr_foreign_toplevel_handle_v1* handleDe(const Ventana& v) const;

  RegistroSistema& registro_;
  std::unique_ptr<ConexionWayland> conexion_;
  zwlr_foreign_toplevel_manager_v1* gestor_;
  std::unique_ptr<PortapapelesDataControl> portapapeles_;
  std::string motivoPortapapeles_;
  std::string nombre_;
  std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> toplevels_;
  std::uint32_t proximoNumero_ = 1;
  std::optional<FrenteWayland> frente_;
  std::map<int, std::shared_ptr<std::function<void()>>> oyentes_;
  int proximoOyente_ = 0;
  std::shared_ptr<int> vivas_ = std::make_shared<int>(0);
};

}  // namespace tramola::linux_
