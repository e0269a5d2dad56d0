#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dbus/bus_dbus.h"
#include "platform/registro_sistema.h"
#include "platform/reloj.h"
#include "platform/suscripcion.h"
#include "platform/vigia_descriptores.h"

namespace tramola::helper_linux {

// The helper's connection to the system bus. Its descriptor is watched on the helper's main queue
// (so that what arrives unasked is consumed and a broken connection is noticed at once), every call
// waits at most kPlazoLlamada, and a lost connection is opened again by the next call that needs
// it, at most once every kEsperaReintento. The loss and the recovery each give one line on
// `avisos`.
class BusSistema {
 public:
  static constexpr double kPlazoLlamada = 1;  // seconds
  static constexpr double kEsperaReintento = 2;

  // Opens the bus at `direccion`, or the system bus ($DBUS_SYSTEM_BUS_ADDRESS or the usual
  // socket) when empty.
  BusSistema(VigiaDescriptores& vigia, const Reloj& reloj, RegistroSistema& avisos,
             std::string direccion = {});
  ~BusSistema();
  BusSistema(const BusSistema&) = delete;
  BusSistema& operator=(const BusSistema&) = delete;

  // The open connection, opened now when needed; null when the bus cannot be reached.
  sd_bus* bus();
  bool conectado() const { return bus_.has_value(); }
  // Called after every connection made by bus() except the first one, while the call that needed
  // the bus waits: what the helper held through the old connection may have to be taken again.
  void alReconectar(std::function<void()> f) { alReconectar_ = std::move(f); }

  // A method call; the reply, or none with the reason in `error`. A call that finds the
  // connection broken drops it.
  std::optional<linux_::MensajeDbus> llamar(const char* destino, const char* ruta,
                                            const char* interfaz, const char* metodo,
                                            std::string& error, const char* tipos = nullptr, ...);
  // One property, read with the trivial types of sd-bus ('b', 't', 'd', 's' as std::string) or
  // left in the message for the caller ('(so)' and the like).
  std::optional<bool> propiedadBool(const char* destino, const char* ruta, const char* interfaz,
                                    const char* nombre);
  std::optional<std::uint64_t> propiedadU64(const char* destino, const char* ruta,
                                            const char* interfaz, const char* nombre);
  std::optional<double> propiedadDouble(const char* destino, const char* ruta, const char* interfaz,
                                        const char* nombre);
  std::optional<std::string> propiedadTexto(const char* destino, const char* ruta,
                                            const char* interfaz, const char* nombre);
  std::optional<linux_::MensajeDbus> propiedad(const char* destino, const char* ruta,
                                               const char* interfaz, const char* nombre,
                                               const char* tipo);

  // Whether some connection owns `nombre` right now (false without a bus).
  bool tieneDueno(const char* nombre);

 private:
  bool abrir();
  void perder(int r);
  void revisarTrasFalla(int r);

  VigiaDescriptores& descriptores_;
  const Reloj& reloj_;
  RegistroSistema& avisos_;
  std::string direccion_;
  std::optional<linux_::BusDbus> bus_;
  Suscripcion vigia_;
  std::function<void()> alReconectar_;
  bool yaConecto_ = false;
  bool perdido_ = false;  // the loss was logged, the recovery not yet
  std::optional<double> ultimoIntento_;
};

}  // namespace tramola::helper_linux
