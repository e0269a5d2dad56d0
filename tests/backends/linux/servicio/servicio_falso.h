#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "entrada/protocolo_entrada.h"

namespace tramola::linux_::prueba {

// The input service's socket, played by the test: it listens on a path of its own, accepts the
// application's connection and reads and writes the protocol's messages, each wait bounded.
class ServicioFalso {
 public:
  ServicioFalso() {
    ruta_ = (std::filesystem::temp_directory_path() /
             ("tramola_entrada_prueba_" + std::to_string(::getpid()) + ".sock"))
                .string();
  }
  ~ServicioFalso() {
    cerrarCliente();
    dejarDeEscuchar();
  }
  const std::string& ruta() const { return ruta_; }

  bool escuchar() {
    ::unlink(ruta_.c_str());
    escucha_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un d{};
    d.sun_family = AF_UNIX;
    std::strncpy(d.sun_path, ruta_.c_str(), sizeof d.sun_path - 1);
    return ::bind(escucha_, reinterpret_cast<sockaddr*>(&d), sizeof d) == 0 &&
           ::listen(escucha_, 4) == 0;
  }
  void dejarDeEscuchar() {
    if (escucha_ >= 0) ::close(escucha_);
    escucha_ = -1;
    ::unlink(ruta_.c_str());
  }
  // Accepts the next connection within `segundos`.
  bool aceptar(double segundos = 2.0) {
    pollfd p{escucha_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(segundos * 1000)) != 1) return false;
    cerrarCliente();
    cliente_ = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
    return cliente_ >= 0;
  }
  void cerrarCliente() {
    if (cliente_ >= 0) ::close(cliente_);
    cliente_ = -1;
  }
  void enviar(const std::vector<std::uint8_t>& m) const {
    (void)::send(cliente_, m.data(), m.size(), MSG_NOSIGNAL);
  }
  // The next message within `segundos`; none on time-out, hang-up or a message that does not read.
  std::optional<protocolo_entrada::Mensaje> recibir(double segundos = 2.0) const {
    pollfd p{cliente_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(segundos * 1000)) != 1) return std::nullopt;
    std::vector<std::uint8_t> b(protocolo_entrada::kTamanoMaximo + 1);
    const ssize_t n = ::recv(cliente_, b.data(), b.size(), 0);
    if (n <= 0) return std::nullopt;
    std::string error;
    return protocolo_entrada::leer({b.data(), static_cast<std::size_t>(n)}, error);
  }
  // The next message of type `tipo`, skipping others, within `segundos`.
  std::optional<protocolo_entrada::Mensaje> recibirTipo(protocolo_entrada::Tipo tipo,
                                                        double segundos = 2.0) const {
    for (int i = 0; i < 64; ++i) {
      auto m = recibir(segundos);
      if (!m || m->tipo == tipo) return m;
    }
    return std::nullopt;
  }

 private:
  std::string ruta_;
  int escucha_ = -1;
  int cliente_ = -1;
};

}  // namespace tramola::linux_::prueba
