#pragma once

#include <memory>
#include <optional>
#include <string>

#include "helper/lecturas_sistema.h"
#include "helper/linux/bus_sistema.h"
#include "platform/cola_principal.h"
#include "platform/registro_sistema.h"
#include "platform/vigia_descriptores.h"

// The helper's readings and power commands on a Linux machine run by systemd: logind for the
// lid, the session's idleness, other programs' sleep blocks, the idle action and the power
// commands; UPower for the power source and the charge.
namespace tramola::helper_linux {

inline constexpr const char* kLogind = "org.freedesktop.login1";
inline constexpr const char* kLogindRuta = "/org/freedesktop/login1";
inline constexpr const char* kLogindGestor = "org.freedesktop.login1.Manager";
inline constexpr const char* kUpower = "org.freedesktop.UPower";

// Who holds the helper's inhibitor, as logind lists it.
inline constexpr const char* kQuienInhibe = "Tramola";
inline constexpr const char* kPorQueInhibe = "Mantener la máquina despierta con la tapa cerrada";

// The readings. Each one that logind or UPower cannot answer (service or property missing, bus
// gone) is asked of `respaldo`, the kernel's readings, or answers the usual fallback.
class LecturasLogind final : public LecturasSistema {
 public:
  LecturasLogind(BusSistema& bus, LecturasSistema& respaldo) : bus_(bus), respaldo_(respaldo) {}

  // logind's LidClosed.
  bool leerTapaCerrada() override;
  // UPower's OnBattery; the charge is the display device's Percentage when it is present.
  Energia leerEnergia() override;
  // How long the active session of seat0 has been idle by logind's idle hint: 0 while the hint
  // is off. The desktop sets the hint after its own idle delay, so this counts from then, not
  // from the last key press.
  double leerSegundosSinUso() override;
  // logind's idle action: IdleActionUSec in whole minutes (rounded up) when the action sleeps the
  // machine, 0 when it does something else or nothing. The same for both power sources.
  std::optional<std::int64_t> minutosSistema(bool enchufada) override;
  // A block inhibitor of sleep held by any other program (ListInhibitors).
  bool leerOtraAppPideDespierta() override;

 private:
  BusSistema& bus_;
  LecturasSistema& respaldo_;
};

// The power commands: sleep is disabled by holding a block inhibitor of the lid switch and of
// sleep, whose descriptor is kept open while the machine should stay awake. Closing it, or the
// helper's death, lets the machine sleep again. Sleeping now is logind's Suspend.
class MandosLogind final : public MandosEnergia {
 public:
  MandosLogind(BusSistema& bus, ColaPrincipal& cola, VigiaDescriptores& vigia,
               RegistroSistema& avisos);
  ~MandosLogind() override;
  MandosLogind(const MandosLogind&) = delete;
  MandosLogind& operator=(const MandosLogind&) = delete;

  void desactivarReposo(bool desactivado) override;
  void dormirAhora() override;
  // False while the machine should stay awake and the inhibitor is not held (logind refused it,
  // or the bus is away): it is asked for again meanwhile.
  bool controlaReposo() const override { return !quiere_ || fd_ >= 0; }
  // The bus came back: an inhibitor that went with the old one is taken again.
  void retomar();

  bool tieneBloqueo() const { return fd_ >= 0; }

  // While the machine should stay awake without an inhibitor, it is asked for again this often.
  static constexpr double kReintento = 5;

 private:
  void tomar();
  void soltar();

  BusSistema& bus_;
  ColaPrincipal& cola_;
  VigiaDescriptores& descriptores_;
  RegistroSistema& avisos_;
  bool quiere_ = false;
  int fd_ = -1;
  bool avisado_ = false;  // a refusal was logged; the next one in a row is not
  bool reintentoPendiente_ = false;
  Suscripcion vigia_;
  // Retries queued for later hold this weakly.
  std::shared_ptr<MandosLogind*> yo_ = std::make_shared<MandosLogind*>(this);
};

}  // namespace tramola::helper_linux
