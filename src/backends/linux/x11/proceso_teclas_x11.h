#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/x11/protocolo_teclas.h"
#include "platform/cola_principal.h"
#include "platform/registro_sistema.h"
#include "platform/vigia_descriptores.h"

namespace tramola::linux_ {

// Where the program that holds the key grabs (`tramola-teclas`) is: beside the running
// executable (a build tree), else in the libexec folder beside its bin folder (an installed
// copy), else where this build installs it. None when it is in none of them.
std::optional<std::string> rutaProgramaTeclas();

// The application's end of the process that holds its key grabs on X11 (ServidorTeclasX11, which
// says why it is a process of its own). Started once, with the platform; its messages are read
// on the main queue and handed to whoever listens for each. What the application asked for (the
// keys, the options, Caps Lock) is kept, so that a process that died is started again with it
// (once a second at most; after three deaths within a minute it is left dead, with one log line).
// Main thread only.
class ProcesoTeclasX11 {
 public:
  // `programa` on the display `pantalla`. None when it cannot be started, with the reason in
  // `error`.
  static std::unique_ptr<ProcesoTeclasX11> lanzar(const std::string& programa,
                                                  const std::string& pantalla, ColaPrincipal& cola,
                                                  VigiaDescriptores& vigia,
                                                  RegistroSistema& registro, std::string& error);
  ~ProcesoTeclasX11();
  ProcesoTeclasX11(const ProcesoTeclasX11&) = delete;
  ProcesoTeclasX11& operator=(const ProcesoTeclasX11&) = delete;

  // What the process says, on the main queue.
  struct Oyentes {
    std::function<void(const protocolo_teclas::Pedido&)> pedido;
    std::function<void()> vencido;
    std::function<void(std::uint64_t generacion, const std::vector<TeclaDeInteres>& ajenas)> hechas;
    std::function<void(double segundos)> respuesta;
    std::function<void(bool activo)> bloqMayus;
  };
  Oyentes& oyentes();

  void fijarTeclas(std::uint64_t generacion, const std::vector<TeclaDeInteres>& teclas);
  void veredicto(std::uint64_t id, bool tragar);
  void habilitar(bool habilitado);
  void fijarOpciones(const protocolo_teclas::Opciones& opciones);
  void fijarBloqMayus(bool activo);
  // A press of Tramola's own is about to be posted: its X keycode and the modifiers it comes with.
  void anotarPropia(unsigned codigoX, unsigned estadoX);

  // Lets go of every grab and returns once the process says so, or after `segundos`: before the
  // application stops (a terminal's Ctrl+Z), so that no grab waits for it meanwhile.
  bool soltar(double segundos);
  // Takes the grabs again.
  void retomar();

  // Waits until the process says that the press `id` was answered and the keyboard thawed, at
  // most `segundos`; the process' other messages meanwhile are handed out afterwards, on the
  // queue. Whether it said so.
  bool esperarLiberado(std::uint64_t id, double segundos);

  // Reads and hands out the process' messages at once, until `listo` holds or `segundos` pass;
  // whether it holds. For those who must know an answer before going on (tests, a switch's state).
  bool esperar(const std::function<bool()>& listo, double segundos);

  pid_t pid() const;

  struct Estado;

 private:
  explicit ProcesoTeclasX11(std::shared_ptr<Estado> e) : estado_(std::move(e)) {}
  std::shared_ptr<Estado> estado_;
};

}  // namespace tramola::linux_
