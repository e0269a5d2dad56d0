#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/linux/wayland/comun/conexion_wayland.h"
#include "platform/portapapeles.h"
#include "platform/registro_sistema.h"
#include "platform/vigia_descriptores.h"

struct wl_proxy;

namespace tramola::linux_ {

// The clipboard of a Wayland compositor that lets a client set the selection without a focused
// surface of its own: ext-data-control-v1 where offered (KWin 6.5 keeps only this one), else
// wlroots' zwlr_data_control_manager_v1 (sway, Hyprland, KWin 5 and 6 before 6.5). Both have the
// same requests and events, numbered alike, so one body of code serves them.
//
// The files go as text/uri-list, x-special/gnome-copied-files ("copy" and one URL a line, what
// file managers paste) and text/plain;charset=utf-8 (the paths as shell words on one line, none
// when a name is not UTF-8). The compositor asks for the data by handing a pipe: it is written
// without blocking, within a short bound, so that a reader that does not read cannot hold the
// main thread; what does not fit by then is cut, and said in the log.
class PortapapelesDataControl final : public Portapapeles {
 public:
  // Over a connection of its own; none, with `motivo` in one line, when there is no compositor
  // or it offers neither protocol, or no seat.
  static std::unique_ptr<PortapapelesDataControl> crear(RegistroSistema& registro,
                                                        std::string& motivo);
  ~PortapapelesDataControl() override;
  PortapapelesDataControl(const PortapapelesDataControl&) = delete;
  PortapapelesDataControl& operator=(const PortapapelesDataControl&) = delete;

  // Serves the compositor's requests for the data on `vigia` from now on.
  void conectar(VigiaDescriptores& vigia);
  void escribirUrls(const std::vector<UrlArchivo>& urls) override;

  // The protocol in use: "ext-data-control-v1" or "wlr-data-control-unstable-v1".
  std::string_view protocolo() const;
  // Whether the clipboard holds what this object wrote last (the compositor has not cancelled it
  // for another client's selection).
  bool tieneSeleccion() const { return fuente_ != nullptr; }
  // The connection, for tests that wait until the compositor took a selection.
  ConexionWayland& conexion() { return *conexion_; }

  // What is offered for `urls`, type by type.
  static std::map<std::string, std::string> contenidos(const std::vector<UrlArchivo>& urls);
  // The paths as words a POSIX shell reads back as exactly those paths; none when a path is not
  // UTF-8.
  static std::optional<std::string> textoParaPegar(const std::vector<UrlArchivo>& urls);

  // Called by the protocol's listeners.
  void alPedirDatos(wl_proxy* fuente, const char* tipo, int fd);
  void alCancelar(wl_proxy* fuente);
  void alTerminarDispositivo();

 private:
  PortapapelesDataControl(RegistroSistema& registro, std::unique_ptr<ConexionWayland> conexion,
                          bool ext, wl_proxy* gestor, wl_proxy* asiento);
  void soltarFuente();

  RegistroSistema& registro_;
  std::unique_ptr<ConexionWayland> conexion_;
  bool ext_;
  wl_proxy* gestor_;
  wl_proxy* asiento_;
  wl_proxy* dispositivo_ = nullptr;
  wl_proxy* fuente_ = nullptr;
  std::map<std::string, std::string> datos_;
};

}  // namespace tramola::linux_
