#pragma once

#include <linux/input-event-codes.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "entrada/protocolo_entrada.h"

// What tramola-entrada decides, without a device or a socket: the kernel's key events of the
// grabbed keyboards and the application's messages come in, with the time; the events for the
// virtual devices, the messages for the application and the log lines go out. The daemon around
// it only reads, writes and grabs.
namespace tramola::entrada {

// One event read from a grabbed keyboard.
struct EventoTeclado {
  std::uint16_t tipo = EV_KEY;
  std::uint16_t codigo = 0;
  std::int32_t valor = 0;  // 1 down, 0 up, 2 the keyboard's repeat
  double tiempo = 0;       // the kernel's, CLOCK_MONOTONIC seconds
  std::uint32_t dispositivo = 0;
};

// One key event for a virtual device; the daemon closes each with a SYN_REPORT.
struct Emision {
  bool puntero = false;  // the virtual pointer (its buttons) rather than the keyboard
  std::uint16_t codigo = 0;
  std::int32_t valor = 0;
  bool operator==(const Emision&) const = default;
};

struct Salidas {
  std::vector<Emision> eventos;
  std::vector<std::vector<std::uint8_t>> mensajes;  // for the application, in order
  std::vector<std::string> registros;               // log lines
  void limpiar() {
    eventos.clear();
    mensajes.clear();
    registros.clear();
  }
};

// The modifier a key is, or 0. The right Alt key is none: it is AltGr on most layouts.
Modificadores modificadorDe(std::uint16_t tecla);
bool esTeclaModificadora(std::uint16_t tecla);
// The buttons the virtual pointer has.
bool esBotonPuntero(std::uint16_t codigo);
// The codes the virtual keyboard has: every key, none of the buttons.
bool esTeclaDelTeclado(std::uint16_t codigo);

class Conmutador {
 public:
  // The application said hola in the right version: ask it from now on, and grab.
  void conectar(double ahora);
  // The application is gone: pass everything held, let go of what it pressed, forget its keys.
  void desconectar(double ahora);
  // A message of the application's (after hola).
  void mensaje(const protocolo_entrada::Mensaje& m, double ahora);
  // An event of a grabbed keyboard.
  void evento(const EventoTeclado& e, double ahora);
  // A keyboard is gone, or is no longer grabbed: its held keys are let up, in order.
  void quitarDispositivo(std::uint32_t dispositivo, double ahora);
  // The clock moved: a press whose deadline passed goes out.
  void tiempo(double ahora);

  // When tiempo must be called next; none when nothing waits.
  std::optional<double> proximoLimite() const;
  // Whether the keyboards should be grabbed: an application is connected, the panic chord has
  // not let them go, and there is something to decide (keys of interest, or Caps Lock on press).
  // An application that only posts through the virtual devices (on X11, where the X grabs take
  // the keys) holds no keyboard: every key reaches the desktop untouched.
  bool agarrar() const { return conectada_ && !panico_ && (!interes_.empty() || bloqMayus_); }
  bool conectada() const { return conectada_; }
  bool panico() const { return panico_; }
  std::size_t retenidos() const { return cola_.size(); }

  Salidas& salidas() { return salidas_; }

 private:
  enum class Destino : std::uint8_t { nada, pasada, tragada, bloqMayus };
  struct Teclado {
    std::bitset<KEY_CNT> abajo;
    std::array<Destino, KEY_CNT> destino{};
  };
  struct Retenido {
    EventoTeclado evento;
    std::uint64_t pedido = 0;  // 0: nothing asked of this event
    double limite = 0;
    std::optional<bool> tragar;
  };

  void avanzar(double ahora);
  void procesar(const EventoTeclado& e, bool tragar);
  void pasarTodoLoRetenido();
  void soltarTodo();
  void soltarTeclados();
  void bajar(std::uint16_t tecla);
  void subir(std::uint16_t tecla);
  void escribir(const std::vector<protocolo_entrada::Combinacion>& combinaciones);
  void emitir(const std::vector<protocolo_entrada::Pulso>& pulsos);
  void panico(double ahora);
  Modificadores modificadoresFisicos() const;
  void registrar(std::string linea);
  void enviar(std::vector<std::uint8_t> mensaje) {
    if (conectada_) salidas_.mensajes.push_back(std::move(mensaje));
  }

  bool conectada_ = false;
  bool panico_ = false;
  bool bloqMayus_ = false;
  // A deadline passed: no asking until the application's next message.
  bool callado_ = false;
  double plazo_ = protocolo_entrada::kPlazoMaximo;
  std::uint64_t generacion_ = 0;
  std::unordered_set<std::uint32_t> interes_;  // tecla << 8 | modificadores
  std::uint64_t proximoPedido_ = 1;

  std::unordered_map<std::uint32_t, Teclado> teclados_;
  std::array<std::uint8_t, KEY_CNT> fisicas_{};  // how many keyboards hold each key now
  // The virtual keyboard: what is down on it, and how many passed presses keep each key down.
  std::bitset<KEY_CNT> virtual_;
  std::array<std::uint8_t, KEY_CNT> fuentes_{};
  std::bitset<KEY_CNT> delApp_;  // pressed by emitir, let up when the application goes
  std::bitset<KEY_CNT> botones_;
  std::deque<Retenido> cola_;
  Salidas salidas_;
};

}  // namespace tramola::entrada
