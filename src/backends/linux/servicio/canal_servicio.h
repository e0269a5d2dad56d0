#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "entrada/protocolo_entrada.h"
#include "platform/cola_principal.h"
#include "platform/registro_sistema.h"
#include "platform/vigia_descriptores.h"

namespace tramola::linux_ {

// What the log says when the input service cannot be reached: the package that brings it, the
// group that may use it, the command that starts it.
inline constexpr const char* kArregloServicio =
    "instalá el paquete de Tramola, agregá tu usuario al grupo tramola (sudo usermod -aG tramola "
    "$USER, y volvé a iniciar la sesión) y prendé el servicio: sudo systemctl enable --now "
    "tramola-entrada.socket";

// The application's end of the root input service (tramola-entrada), which holds the keyboards
// and the virtual devices. A connection to its socket, served on the main queue; the service's
// messages are handed to whoever listens for each. What the application asked for (the keys of
// interest, Caps Lock, the deadline) is kept and sent again on each new connection, so that a
// service restarted (an upgrade, a crash) takes it up where it was: the connection is tried again
// after kPausaMinima seconds, doubling up to kPausaMaxima while the service stays away. One log
// line says when the service is absent or refuses the connection, with the fix; one more when it
// answers again. Main thread only.
class CanalServicio {
 public:
  static constexpr double kPausaMinima = 0.25;
  static constexpr double kPausaMaxima = 8.0;

  // Tries `ruta` at once. `consecuencia`: what is lost while the service is away, for its log
  // line.
  CanalServicio(std::string ruta, ColaPrincipal& cola, VigiaDescriptores& vigia,
                RegistroSistema& registro,
                std::string consecuencia = "el teclado queda sin las funciones de Tramola");
  ~CanalServicio();
  CanalServicio(const CanalServicio&) = delete;
  CanalServicio& operator=(const CanalServicio&) = delete;

  // What the log line says is lost while the service is away, from now on.
  void fijarConsecuencia(std::string consecuencia);

  // What the service says, on the main queue.
  struct Oyentes {
    std::function<void(const protocolo_entrada::Pedido&)> pedido;
    std::function<void(std::uint64_t id)> vencido;
    std::function<void(const protocolo_entrada::Oido&)> oido;
    std::function<void(const protocolo_entrada::Estado&)> estado;
    // The service said hello (true), or the connection was lost (false).
    std::function<void(bool)> conexion;
  };
  Oyentes& oyentes();

  // Whether the service has said hello on the connection in force.
  bool conectado() const;
  // Reads what the service says at once until it has said hello or `segundos` pass; whether it
  // did. For start-up, which chooses the keyboard's path by it, and for tests.
  bool esperarSaludo(double segundos);
  // Reads and hands out the service's messages until `listo` holds or `segundos` pass.
  bool esperar(const std::function<bool()>& listo, double segundos);

  void fijarTeclas(std::uint64_t generacion,
                   const std::vector<protocolo_entrada::Combinacion>& teclas);
  void veredicto(std::uint64_t id, bool tragar);
  // The verdict once what is queued on the main queue now has run: the action a swallowed press
  // queued types its text (escribir) before the verdict, and so before the keys the service
  // holds behind that press.
  void veredictoTrasLoEncolado(std::uint64_t id, bool tragar);
  // Nothing goes while the service is away: a synthetic key has no use later.
  bool emitir(const std::vector<protocolo_entrada::Pulso>& pulsos);
  bool escribir(const std::vector<protocolo_entrada::Combinacion>& combinaciones);
  void fijarBloqMayus(bool activo);
  // Asks for no key at all while `apartar` holds (before the application stops on a terminal's
  // Ctrl+Z), and for the kept ones again after: no key waits for a stopped application.
  void apartarTeclas(bool apartar);
  void fijarPlazo(double plazo);

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace tramola::linux_
