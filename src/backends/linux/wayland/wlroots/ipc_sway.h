#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tramola::linux_ {

// One connection to sway's IPC socket (sway-ipc(7)): messages framed as "i3-ipc", the payload's
// length and its type in the machine's byte order, then JSON. A connection either asks (each
// request waits for its reply, within a bound) or, once subscribed, only receives events.
class IpcSway {
 public:
  enum Tipo : std::uint32_t {
    kOrden = 0,
    kEspacios = 1,
    kSuscribir = 2,
    kSalidas = 3,
    kArbol = 4,
  };
  static constexpr std::uint32_t kEventoEspacio = 0x80000000;
  static constexpr std::uint32_t kEventoVentana = 0x80000003;

  // Connects to the socket at `ruta`, which must belong to this user's sway; none, with
  // `motivo`, when it cannot.
  static std::unique_ptr<IpcSway> abrir(const std::string& ruta, std::string& motivo);
  ~IpcSway();
  IpcSway(const IpcSway&) = delete;
  IpcSway& operator=(const IpcSway&) = delete;

  // Sends one request and waits at most `plazoMs` for its reply; none when sway did not answer
  // in time or the connection broke (the connection is then of no more use: rota()).
  std::optional<nlohmann::json> pedir(std::uint32_t tipo, std::string_view carga, int plazoMs);
  // Reads what arrived without waiting and hands each whole message to `f`; false once sway
  // closed the connection.
  bool leerEventos(const std::function<void(std::uint32_t, const nlohmann::json&)>& f);
  int descriptor() const { return fd_; }
  bool rota() const { return rota_; }

 private:
  explicit IpcSway(int fd) : fd_(fd) {}
  // The first whole message in the buffer, taken out of it.
  std::optional<std::pair<std::uint32_t, std::string>> sacarMensaje();

  int fd_;
  bool rota_ = false;
  std::string entrada_;
};

}  // namespace tramola::linux_
