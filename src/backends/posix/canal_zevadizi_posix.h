#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backends/posix/bucle_posix.h"
#include "platform/canal_zevadizi.h"
#include "platform/servicio_zevadizi.h"

namespace tramola::posix {

inline constexpr const char* kSocketZevadizi = "/run/tramola/zevadizi.sock";

// Where the helper listens: $TRAMOLA_ZEVADIZI_SOCKET, or kSocketZevadizi.
std::string rutaSocketZevadizi();

// The app–helper channel over the helper's Unix-domain socket: one request line out, one status
// line back (docs/helper-protocol.md). A connection is made on its first message; answers are
// read on the run loop. What goes wrong fails the waiting messages, then closes the connection;
// so does a helper that leaves a message unanswered for `plazoRespuesta` seconds (one that is
// stopped or hung: its socket still takes connections and requests, and nothing comes back).
class CanalZevadiziPosix final : public CanalZevadizi {
 public:
  // Well above the longest a working helper takes for one answer: every power command and bus
  // call it makes is bounded (5 s and 1 s), and a connection dropped too early would let the
  // helper go back to normal sleep.
  static constexpr double kPlazoRespuesta = 30;

  CanalZevadiziPosix(BuclePosix& bucle, std::string ruta, double plazoRespuesta = kPlazoRespuesta)
      : bucle_(bucle), ruta_(std::move(ruta)), plazo_(plazoRespuesta) {}

  std::unique_ptr<ConexionZevadizi> conectar(std::function<void()> alCerrar) override;
  // Whether the helper answers at its socket: a connection of ours is open to it, or a new one
  // can be made. Only then is one made and closed at once, so that a client of ours the helper
  // already serves is never displaced by the question.
  bool responde();

  struct Estado;

 private:
  BuclePosix& bucle_;
  std::string ruta_;
  double plazo_;
  std::weak_ptr<Estado> ultima_;
};

// The helper's registration here is its installation: the system's socket unit answers for it.
// Enabled when the socket answers, not found otherwise; it cannot be installed from inside, and
// registering says what is missing: what `queFalta` finds on this machine (the package, the
// group, the socket), else how to install the helper at all.
class ServicioZevadiziPosix final : public ServicioZevadizi {
 public:
  explicit ServicioZevadiziPosix(CanalZevadiziPosix& canal) : canal_(canal) {}
  EstadoServicio estadoRegistro() override;
  std::optional<Error> registrar() override;
  // There is no settings page for it here.
  void abrirItemsDeInicio() override {}
  // What this machine lacks for the helper, with the command that gives it; none when that
  // cannot be told.
  void fijarQueFalta(std::function<std::optional<std::string>()> queFalta) {
    queFalta_ = std::move(queFalta);
  }

 private:
  CanalZevadiziPosix& canal_;
  std::function<std::optional<std::string>()> queFalta_;
};

inline constexpr const char* kComoInstalarZevadizi =
    "el ayudante viene en el paquete de Tramola (make deb && sudo apt install ./tramola_*.deb), "
    "que deja su socket escuchando; después, el usuario va en el grupo tramola: sudo usermod "
    "-aG tramola $USER (ver docs/helper-protocol.md)";

}  // namespace tramola::posix
