#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/linux/wayland/escritorio_wayland.h"
#include "dbus/bus_dbus.h"
#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// Tramola's GNOME Shell extension, in its two forms: GNOME 43 and 44 load the script, 45 and
// later the module; each Shell only the one whose metadata lists its version.
inline constexpr const char* kUuidGnome43 = "tramola-gnome43@quorvane.com";
inline constexpr const char* kUuidGnome45 = "tramola@quorvane.com";
// Where the extension serves, on the session bus.
inline constexpr const char* kNombreExtension = "com.quorvane.Tramola.Escritorio";
inline constexpr const char* kRutaExtension = "/com/quorvane/Tramola/Escritorio";
inline constexpr const char* kInterfazExtension = "com.quorvane.Tramola.Escritorio";

// The form for a Shell of version `version` ("43.9", "46.2"); the older one for what cannot be
// read.
const char* uuidParaGnome(std::string_view version);

// The extension as GNOME Shell's org.gnome.Shell.Extensions tells it.
enum class EstadoExtension : std::uint8_t {
  desconocido,     // the Shell did not say
  noInstalada,     // the Shell does not know the UUID
  activa,          // enabled and running
  desactivada,     // installed, not enabled
  fallo,           // enabling it threw
  desactualizada,  // not made for this Shell's version
  // Not running because the user turned every extension off (disable-user-extensions).
  todasApagadas,
};
// The state from the number GetExtensionInfo gives ("state"); none is noInstalada.
EstadoExtension estadoDeNumero(std::optional<double> numero);
// What keeps Tramola from using the extension, in one line of the settings window (Spanish, with
// the command that mends it); none when it is running and lets Tramola in. `rechazo`: the
// extension's answer when it refused this program.
std::optional<std::string> lineaImpedimentoGnome(EstadoExtension estado, bool responde,
                                                 const std::string& uuid,
                                                 const std::string& rechazo);

// GNOME Shell through Tramola's extension (packaging/gnome-shell/): the front window is kept from
// the extension's FrenteCambiado, sent to this connection alone, so frente() and alFrente() ask
// nothing; every other verb is one call on the session bus, bounded by kPlazoLlamada. Without the
// extension (not installed, disabled, refused) each verb answers none or false and impedimento()
// says why; when it comes up later (enabled by hand) it is joined at once. Main thread only.
class EscritorioGnome final : public EscritorioWayland {
 public:
  static constexpr std::uint64_t kPlazoLlamada = 500'000;  // µs

  // `shellVersion`: the running Shell's ShellVersion, which picks the form of the extension.
  EscritorioGnome(BusDbus bus, RegistroSistema& registro, const std::string& shellVersion);
  ~EscritorioGnome() override;
  EscritorioGnome(const EscritorioGnome&) = delete;
  EscritorioGnome& operator=(const EscritorioGnome&) = delete;

  std::string_view nombre() const override { return "GNOME"; }
  void conectar(VigiaDescriptores& vigia) override;
  const std::optional<FrenteWayland>& frente() const override { return frente_; }
  Suscripcion alCambiarFrente(std::function<void()> f) override;
  bool abrirVistaGeneral() override;
  std::optional<std::string> impedimento(FacilidadWayland f) const override;

  VentanaAlFrente alFrente() override;
  std::optional<std::string> titulo(const Ventana& v) override;
  std::optional<Rect> marco(const Ventana& v) override;
  bool fijarMarco(const Ventana& v, const Rect& marco) override;
  bool minimizar(const Ventana& v) override;
  bool fijarPantallaCompleta(const Ventana& v, bool si) override;

  std::vector<Pantalla> pantallas() const override;
  std::optional<Pantalla> pantallaPrincipal() const override;

  void escribirUrls(const std::vector<UrlArchivo>& urls) override;

  // Beyond the seam: the Shell's own maximised state (fill) and its way back (restore, also out
  // of full screen and minimised), text on the clipboard, and whether the overview shows.
  bool llenar(const Ventana& v);
  bool restaurar(const Ventana& v);
  bool escribirTexto(const std::string& texto);
  std::optional<bool> vistaGeneralVisible();

  // The form of the extension this Shell loads.
  const std::string& uuid() const { return uuid_; }
  // The extension serves and let this program in.
  bool responde() const { return !dueno_.empty() && rechazo_.empty(); }
  // Handles on windows alive, for tests that prove a verb released what it got.
  int ventanasVivas() const { return *vivas_; }

 private:
  struct Respuesta;
  static int alFrenteCambiado(sd_bus_message* m, void* yo, sd_bus_error* e);
  static int alCambiarDueno(sd_bus_message* m, void* yo, sd_bus_error* e);
  static int alCambiarEstado(sd_bus_message* m, void* yo, sd_bus_error* e);
  // Calls `metodo` of the extension; the reply, or none with the failure said once in the log.
  MensajeDbus llamar(const char* metodo, const std::function<int(sd_bus_message*)>& argumentos);
  MensajeDbus llamar(const char* metodo) { return llamar(metodo, {}); }
  bool verboDeVentana(const char* metodo, const Ventana& v,
                      const std::function<int(sd_bus_message*)>& mas = {});
  void leerEstado();
  void unirse();
  void fijarFrente(std::optional<FrenteWayland> f);
  void despacharPendiente();
  static std::uint32_t numeroDe(const Ventana& v);

  mutable BusDbus bus_;
  RegistroSistema& registro_;
  std::string uuid_;
  std::string dueno_;    // the extension's unique name on the bus; empty while nobody serves
  std::string rechazo_;  // the extension's refusal of this program, when it refused
  EstadoExtension estado_ = EstadoExtension::desconocido;
  std::optional<FrenteWayland> frente_;
  std::map<int, std::function<void()>> oyentes_;
  int siguienteOyente_ = 0;
  std::shared_ptr<int> vivas_ = std::make_shared<int>(0);
  RanuraDbus ranuraFrente_, ranuraDueno_, ranuraEstado_;
  Suscripcion vigia_;
  bool despachando_ = false;
  mutable bool avisadoFallo_ = false;
};

// The GNOME desktop of the session bus `bus`: none, with the reason in `motivo`, when GNOME Shell
// does not answer on it. The extension need not be there (see EscritorioGnome).
std::unique_ptr<EscritorioWayland> crearEscritorioGnome(BusDbus bus, RegistroSistema& registro,
                                                        std::string& motivo);
// The same, with GNOME's own verbs beyond the seam.
std::unique_ptr<EscritorioGnome> abrirEscritorioGnome(BusDbus bus, RegistroSistema& registro,
                                                      std::string& motivo);

}  // namespace tramola::linux_
