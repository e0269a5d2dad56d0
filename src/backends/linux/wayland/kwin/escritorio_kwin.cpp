#include "backends/linux/wayland/kwin/escritorio_kwin.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "backends/linux/objeto_contado_linux.h"
#include "dbus/bus_dbus.h"

namespace tramola::linux_ {
namespace {

using Reloj = std::chrono::steady_clock;

constexpr const char* kKwin = "org.kde.KWin";
constexpr const char* kRuta = "/com/quorvane/Tramola/KWin";
constexpr const char* kInterfaz = "com.quorvane.Tramola.KWin";
constexpr const char* kNombreScript = "tramola";
constexpr const char* kMarcaServicio = "@SERVICIO@";

// The script's first report, after loading it: KWin reads its file on a thread of its own.
constexpr auto kPlazoInicio = std::chrono::seconds(2);
// A Pedido held longer than this has been dropped by KWin already (D-Bus' 25 s).
constexpr auto kPedidoVencido = std::chrono::seconds(24);
// A script that stopped answering is loaded again, but not more often than this.
constexpr auto kEntreCargas = std::chrono::seconds(5);

std::uint64_t microsegundos(Reloj::duration d) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  return us > 0 ? static_cast<std::uint64_t>(us) : 0;
}

// A method call to KWin with `anadir` appending its arguments, waiting up to the call's deadline.
template <class F>
MensajeDbus llamarKwin(sd_bus* bus, Reloj::duration plazo, const char* destino,
                       const std::string& ruta, const char* interfaz, const char* metodo, F anadir,
                       std::string& error) {
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(bus, &m, destino, ruta.c_str(), interfaz, metodo);
  MensajeDbus llamada(m);
  if (r >= 0) r = anadir(m);
  sd_bus_message* respuesta = nullptr;
  ErrorDbus e;
  if (r >= 0) r = sd_bus_call(bus, m, microsegundos(plazo), &e, &respuesta);
  if (r < 0) {
    error = e.texto(r);
    return nullptr;
  }
  return MensajeDbus(respuesta);
}

int sinArgumentos(sd_bus_message*) {
  return 0;
}

// The D-Bus values the script sends, read whatever basic type KWin gave them: a number may come as
// an integer or a double, a flag as a boolean or a number.
std::optional<double> leerNumero(sd_bus_message* m) {
  char tipo = 0;
  if (sd_bus_message_peek_type(m, &tipo, nullptr) <= 0) return std::nullopt;
  union {
    std::int32_t i;
    std::uint32_t u;
    std::int64_t x;
    std::uint64_t t;
    double d;
    int b;
    std::int16_t n;
    std::uint16_t q;
    std::uint8_t y;
  } v{};
  if (sd_bus_message_read_basic(m, tipo, &v) <= 0) return std::nullopt;
  switch (tipo) {
    case 'i':
      return v.i;
    case 'u':
      return v.u;
    case 'x':
      return static_cast<double>(v.x);
    case 't':
      return static_cast<double>(v.t);
    case 'd':
      return std::isfinite(v.d) ? std::optional<double>(v.d) : std::nullopt;
    case 'b':
      return v.b ? 1 : 0;
    case 'n':
      return v.n;
    case 'q':
      return v.q;
    case 'y':
      return v.y;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> leerTexto(sd_bus_message* m) {
  const char* s = nullptr;
  if (sd_bus_message_read_basic(m, 's', &s) <= 0 || !s) return std::nullopt;
  return std::string(s);
}

// "x,y,w,h,ax,ay,aw,ah;…": each screen's frame and work area, as the script sends them.
std::vector<Pantalla> leerPantallas(const std::string& texto) {
  std::vector<Pantalla> r;
  std::stringstream todas(texto);
  std::string una;
  while (std::getline(todas, una, ';')) {
    std::vector<double> n;
    std::stringstream numeros(una);
    std::string numero;
    while (std::getline(numeros, numero, ',')) {
      char* fin = nullptr;
      double d = std::strtod(numero.c_str(), &fin);
      if (fin == numero.c_str() || *fin != '\0' || !std::isfinite(d)) break;
      n.push_back(d);
    }
    if (n.size() != 8 || n[2] <= 0 || n[3] <= 0) continue;
    Pantalla p{{n[0], n[1], n[2], n[3]}, {n[4], n[5], n[6], n[7]}};
    if (p.visible.ancho <= 0 || p.visible.alto <= 0) p.visible = p.marco;
    r.push_back(p);
  }
  return r;
}

// KWin's window ids are UUIDs: folded into the 32 bits a window's number has (FNV-1a), never 0.
std::uint32_t numeroDe(const std::string& id) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : id) {
    h ^= c;
    h *= 16777619u;
  }
  return h == 0 ? 1 : h;
}

// A unique bus name (":1.42"), the only thing of outside origin written into the script.
bool nombreUnicoValido(const std::string& n) {
  if (n.size() < 2 || n[0] != ':') return false;
  for (std::size_t i = 1; i < n.size(); ++i) {
    const char c = n[i];
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

class ObjetoVentanaKwin final : public ObjetoContadoLinux {
 public:
  ObjetoVentanaKwin(std::string id, std::shared_ptr<int> vivas)
      : ObjetoContadoLinux(std::move(vivas)), id(std::move(id)) {}
  const std::string id;
};

// What the script answered to one request.
struct Resultado {
  bool ok = false;
  Rect marco;
  std::string texto;
};

struct Pedido {
  std::uint32_t serie = 0;
  std::string verbo;
  std::string id;
  std::int32_t x = 0, y = 0, ancho = 0, alto = 0;
};

class EscritorioKwin final : public EscritorioWayland {
 public:
  EscritorioKwin(BusDbus bus, Portapapeles* portapapeles, RegistroSistema& registro)
      : bus_(std::move(bus)), portapapeles_(portapapeles), registro_(registro) {}

  ~EscritorioKwin() override {
    vigiaBus_.quitar();
    vigiaReloj_.quitar();
    vigiaAviso_.quitar();
    if (cargado_) {
      std::string error;
      auto r = llamar(
          kKwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
          [](sd_bus_message* m) { return sd_bus_message_append(m, "s", kNombreScript); }, error);
      if (!r) registro_.escribir("Tramola: KWin no descargó el script de Tramola: " + error);
    }
    borrarScript();
    if (reloj_ >= 0) ::close(reloj_);
    if (aviso_ >= 0) ::close(aviso_);
  }
  EscritorioKwin(const EscritorioKwin&) = delete;
  EscritorioKwin& operator=(const EscritorioKwin&) = delete;

  // Everything but waiting for the script's first report; the reason in `motivo` where it fails.
  bool iniciar(const OpcionesKwin& opciones, std::string& motivo);

  std::string_view nombre() const override { return "KDE Plasma"; }
  void conectar(VigiaDescriptores& vigia) override;
  const std::optional<FrenteWayland>& frente() const override { return frente_; }
  Suscripcion alCambiarFrente(std::function<void()> f) override {
    const int clave = proximoOyente_++;
    oyentes_.emplace(clave, std::move(f));
    return Suscripcion([this, clave] { oyentes_.erase(clave); });
  }
  bool abrirVistaGeneral() override;
  std::optional<std::string> impedimento(FacilidadWayland f) const override;

  VentanaAlFrente alFrente() override {
    VentanaAlFrente r;
    if (!frente_) return r;
    r.ventana = Ventana::adoptar(new ObjetoVentanaKwin(idFrente_, vivas_));
    r.pid = frente_->pid;
    r.numero = frente_->numero;
    r.dialogo = frente_->dialogo;
    r.modal = frente_->modal;
    return r;
  }
  std::optional<std::string> titulo(const Ventana& v) override {
    auto r = pedir("titulo", v);
    if (!r || !r->ok) return std::nullopt;
    return r->texto;
  }
  std::optional<Rect> marco(const Ventana& v) override {
    auto r = pedir("marco", v);
    if (!r || !r->ok) return std::nullopt;
    return r->marco;
  }
  bool fijarMarco(const Ventana& v, const Rect& marco) override {
    auto r = pedir("fijarMarco", v, marco);
    return r && r->ok;
  }
  bool minimizar(const Ventana& v) override {
    auto r = pedir("minimizar", v);
    return r && r->ok;
  }
  bool fijarPantallaCompleta(const Ventana& v, bool si) override {
    auto r = pedir("pantallaCompleta", v, Rect{si ? 1.0 : 0.0, 0, 0, 0});
    return r && r->ok;
  }

  std::vector<Pantalla> pantallas() const override { return pantallas_; }
  std::optional<Pantalla> pantallaPrincipal() const override {
    if (pantallas_.empty()) return std::nullopt;
    return activa_ < pantallas_.size() ? pantallas_[activa_] : pantallas_.front();
  }

  void escribirUrls(const std::vector<UrlArchivo>& urls) override {
    if (portapapeles_) {
      portapapeles_->escribirUrls(urls);
    } else if (!std::exchange(avisadoPortapapeles_, true)) {
      registro_.escribir("Tramola: " + *impedimento(FacilidadWayland::portapapeles));
    }
  }

  // Serves the bus until `listo` holds or `plazo` passes, outside the run loop; whether it holds.
  template <class F>
  bool esperar(F listo, Reloj::duration plazo);
  bool informo() const { return informo_; }
  Reloj::duration plazo() const { return opciones_.plazo; }

 private:
  static int alMensaje(sd_bus_message* m, void* yo, sd_bus_error*) {
    return static_cast<EscritorioKwin*>(yo)->atender(m);
  }
  int atender(sd_bus_message* m);
  bool deKwin(sd_bus_message* m);
  int alFrenteInformado(sd_bus_message* m);
  int alHecho(sd_bus_message* m);
  int alPedido(sd_bus_message* m);
  void despachar();
  void responderPedido(const Pedido& p);
  void armarReloj(std::chrono::milliseconds ms);
  std::optional<Resultado> pedir(const char* verbo, const Ventana& v, Rect marco = {});
  std::optional<Resultado> intentar(Pedido p);
  template <class F>
  MensajeDbus llamar(const char* destino, const std::string& ruta, const char* interfaz,
                     const char* metodo, F anadir, std::string& error) {
    return llamarKwin(bus_.get(), opciones_.plazo, destino, ruta, interfaz, metodo, anadir, error);
  }
  bool cargar(std::string& motivo);
  Reloj::time_point ultimaCarga_ = Reloj::now();
  bool respondioDesdeCarga_ = false;
  bool recargar(std::string& motivo) { return escribirScript(opciones_, motivo) && cargar(motivo); }
  bool escribirScript(const OpcionesKwin& opciones, std::string& motivo);
  void borrarScript() {
    if (!rutaScript_.empty()) ::unlink(rutaScript_.c_str());
    rutaScript_.clear();
  }
  void avisar();
  void servirBus();

  BusDbus bus_;
  Portapapeles* portapapeles_;
  RegistroSistema& registro_;
  OpcionesKwin opciones_;
  RanuraDbus objeto_;
  std::string duenoKwin_;  // the unique name that owns org.kde.KWin, as last asked
  std::string rutaScript_;
  bool cargado_ = false;
  bool informo_ = false;  // the script's first report came
  bool atajos_ = false;   // KWin's global shortcuts answer (the overview)

  std::optional<FrenteWayland> frente_;
  std::string idFrente_;
  std::vector<Pantalla> pantallas_;
  std::size_t activa_ = 0;
  std::shared_ptr<int> vivas_ = std::make_shared<int>(0);

  std::map<int, std::function<void()>> oyentes_;
  int proximoOyente_ = 0;
  bool avisoPendiente_ = false;

  MensajeDbus pedido_;  // the script's Pedido, held until there is a request
  Reloj::time_point pedidoDesde_;
  std::deque<Pedido> cola_;
  std::uint32_t serie_ = 0;
  std::uint32_t esperado_ = 0;
  std::optional<Resultado> resultado_;
  bool sinRespuesta_ = false;  // the last request went unanswered

  int reloj_ = -1;  // timerfd: the held Pedido's quiet while
  int aviso_ = -1;  // eventfd: listeners to call back from the run loop
  Suscripcion vigiaBus_, vigiaReloj_, vigiaAviso_;
  bool avisadoIntruso_ = false;
  bool avisadoPortapapeles_ = false;
  bool avisadoBus_ = false;
};

bool EscritorioKwin::iniciar(const OpcionesKwin& opciones, std::string& motivo) {
  opciones_ = opciones;
  reloj_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  aviso_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (reloj_ < 0 || aviso_ < 0) {
    motivo = std::string("no se pudo crear un reloj: ") + std::strerror(errno);
    return false;
  }
  sd_bus_slot* ranura = nullptr;
  int r = sd_bus_add_object(bus_.get(), &ranura, kRuta, &EscritorioKwin::alMensaje, this);
  if (r < 0) {
    motivo = std::string("no se pudo exportar el objeto de Tramola: ") + std::strerror(-r);
    return false;
  }
  objeto_.reset(ranura);
  atajos_ = bus_.tieneDueno("org.kde.kglobalaccel");
  if (!escribirScript(opciones, motivo)) return false;
  return cargar(motivo);
}

bool EscritorioKwin::escribirScript(const OpcionesKwin& opciones, std::string& motivo) {
  const std::string plantilla =
      opciones.plantilla.empty() ? plantillaKwinInstalada() : opciones.plantilla;
  std::ifstream archivo(plantilla, std::ios::binary);
  std::stringstream contenido;
  contenido << archivo.rdbuf();
  std::string texto = contenido.str();
  const auto marca = texto.find(kMarcaServicio);
  if (!archivo || marca == std::string::npos) {
    motivo = "falta el script de KWin de Tramola (" + plantilla + "): reinstalá el paquete tramola";
    return false;
  }
  const char* unico = nullptr;
  if (sd_bus_get_unique_name(bus_.get(), &unico) < 0 || !unico || !nombreUnicoValido(unico)) {
    motivo = "el bus de sesión no le dio un nombre a Tramola";
    return false;
  }
  for (auto i = marca; i != std::string::npos; i = texto.find(kMarcaServicio, i)) {
    texto.replace(i, std::strlen(kMarcaServicio), unico);
  }

  std::string carpeta = opciones.carpetaScript;
  if (carpeta.empty()) {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    carpeta = run ? run : "";
  }
  // KWin runs what it finds in this file: only a folder of this user's alone holds it.
  struct stat st {};
  if (carpeta.empty() || ::stat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
    motivo =
        "falta una carpeta de ejecución propia y privada (XDG_RUNTIME_DIR) para el script de "
        "KWin";
    return false;
  }
  rutaScript_ = carpeta + "/tramola-kwin-" + std::to_string(::getpid()) + ".js";
  ::unlink(rutaScript_.c_str());
  const int fd =
      ::open(rutaScript_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool escrito = fd >= 0;
  for (std::size_t hecho = 0; escrito && hecho < texto.size();) {
    const auto n = ::write(fd, texto.data() + hecho, texto.size() - hecho);
    if (n <= 0) escrito = false;
    if (n > 0) hecho += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0) escrito = false;
  if (!escrito) {
    motivo = "no se pudo escribir " + rutaScript_ + ": " + std::strerror(errno);
    borrarScript();
    return false;
  }
  return true;
}

bool EscritorioKwin::cargar(std::string& motivo) {
  ultimaCarga_ = Reloj::now();
  respondioDesdeCarga_ = false;
  std::string error;
  // A copy left by a Tramola that ended without unloading it reports to nobody: this one replaces
  // it.
  llamar(
      kKwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
      [](sd_bus_message* m) { return sd_bus_message_append(m, "s", kNombreScript); }, error);
  // KWin takes its name on the bus before it offers its scripting: at the session's start Tramola
  // may come in between.
  MensajeDbus respuesta;
  for (const auto limite =
           Reloj::now() + std::max<Reloj::duration>(kPlazoInicio, 4 * opciones_.plazo);
       ;) {
    respuesta = llamar(
        kKwin, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
        [&](sd_bus_message* m) {
          return sd_bus_message_append(m, "ss", rutaScript_.c_str(), kNombreScript);
        },
        error);
    if (respuesta || Reloj::now() >= limite) break;
    ::usleep(50000);
  }
  std::int32_t id = -1;
  if (!respuesta || sd_bus_message_read(respuesta.get(), "i", &id) < 0 || id < 0) {
    motivo = "KWin no cargó el script de Tramola" + (error.empty() ? "" : ": " + error);
    return false;
  }
  cargado_ = true;
  // KWin 6 names the script's object under /Scripting; 5.27 by its number alone.
  for (const std::string& ruta :
       {"/Scripting/Script" + std::to_string(id), "/" + std::to_string(id)}) {
    if (llamar(kKwin, ruta, "org.kde.kwin.Script", "run", sinArgumentos, error)) {
      return true;
    }
  }
  motivo = "KWin no inició el script de Tramola: " + error;
  return false;
}

template <class F>
bool EscritorioKwin::esperar(F listo, Reloj::duration plazo) {
  const auto limite = Reloj::now() + plazo;
  while (!listo()) {
    const int r = sd_bus_process(bus_.get(), nullptr);
    if (r < 0) return false;
    if (r > 0) continue;
    const auto ahora = Reloj::now();
    if (ahora >= limite) return listo();
    sd_bus_wait(bus_.get(), microsegundos(limite - ahora));
  }
  return true;
}

void EscritorioKwin::conectar(VigiaDescriptores& vigia) {
  vigiaBus_ = vigia.vigilar(bus_.descriptor(), [this] { servirBus(); });
  vigiaReloj_ = vigia.vigilar(reloj_, [this] {
    std::uint64_t n = 0;
    while (::read(reloj_, &n, sizeof n) == sizeof n) {
    }
    // A quiet while with no request: the script asks again at once.
    if (pedido_) responderPedido(Pedido{0, "nada", "", 0, 0, 0, 0});
    bus_.procesar();
  });
  vigiaAviso_ = vigia.vigilar(aviso_, [this] {
    std::uint64_t n = 0;
    while (::read(aviso_, &n, sizeof n) == sizeof n) {
    }
    avisar();
  });
  // What came while nobody served the bus.
  servirBus();
}

void EscritorioKwin::servirBus() {
  if (bus_.procesar() < 0) {
    vigiaBus_.quitar();
    if (!std::exchange(avisadoBus_, true)) {
      registro_.escribir(
          "Tramola: se perdió la conexión con el bus de sesión: KWin ya no informa la ventana al "
          "frente; reiniciá Tramola");
    }
  }
  avisar();
}

void EscritorioKwin::avisar() {
  if (!std::exchange(avisoPendiente_, false)) return;
  // A listener may drop its own subscription, or another one.
  std::vector<int> claves;
  for (const auto& [clave, f] : oyentes_) claves.push_back(clave);
  for (int clave : claves) {
    auto it = oyentes_.find(clave);
    if (it != oyentes_.end()) {
      auto f = it->second;
      f();
    }
  }
}

bool EscritorioKwin::deKwin(sd_bus_message* m) {
  const char* quien = sd_bus_message_get_sender(m);
  if (!quien) return false;
  if (quien == duenoKwin_) return true;
  // KWin may have started again since it was last asked.
  std::string error;
  auto r = llamar(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      [](sd_bus_message* l) { return sd_bus_message_append(l, "s", kKwin); }, error);
  const char* dueno = nullptr;
  duenoKwin_ = r && sd_bus_message_read(r.get(), "s", &dueno) >= 0 && dueno ? dueno : "";
  return !duenoKwin_.empty() && quien == duenoKwin_;
}

int EscritorioKwin::atender(sd_bus_message* m) {
  if (!sd_bus_message_is_method_call(m, kInterfaz, nullptr)) return 0;
  if (!deKwin(m)) {
    if (!std::exchange(avisadoIntruso_, true)) {
      const char* quien = sd_bus_message_get_sender(m);
      registro_.escribir(std::string("Tramola: se rechazó un mensaje por D-Bus de ") +
                         (quien ? quien : "?") + ", que no es KWin");
    }
    return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_ACCESS_DENIED,
                                      "Solo KWin habla con este objeto");
  }
  const std::string_view metodo = sd_bus_message_get_member(m);
  if (metodo == "Frente") return alFrenteInformado(m);
  if (metodo == "Hecho") return alHecho(m);
  if (metodo == "Pedido") return alPedido(m);
  return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_UNKNOWN_METHOD, "Método desconocido");
}

int EscritorioKwin::alFrenteInformado(sd_bus_message* m) {
  auto id = leerTexto(m);
  auto app = leerTexto(m);
  auto pid = leerNumero(m);
  auto titulo = leerTexto(m);
  auto dialogo = leerNumero(m);
  auto modal = leerNumero(m);
  auto activa = leerNumero(m);
  auto pantallas = leerTexto(m);
  if (!id || !app || !pid || !titulo || !dialogo || !modal || !activa || !pantallas) {
    return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "Argumentos inválidos");
  }
  informo_ = true;
  respondioDesdeCarga_ = true;
  // KWin has read its copy: nothing is left for anyone to read.
  borrarScript();
  std::optional<FrenteWayland> nuevo;
  if (!id->empty()) {
    nuevo =
        FrenteWayland{*app,          *pid > 0 && *pid < 1e9 ? static_cast<std::int32_t>(*pid) : 0,
                      *titulo,       numeroDe(*id),
                      *dialogo != 0, *modal != 0};
  }
  idFrente_ = *id;
  pantallas_ = leerPantallas(*pantallas);
  activa_ = *activa >= 0 && *activa < static_cast<double>(pantallas_.size())
                ? static_cast<std::size_t>(*activa)
                : 0;
  if (nuevo != frente_) {
    frente_ = std::move(nuevo);
    avisoPendiente_ = true;
  }
  return sd_bus_reply_method_return(m, nullptr);
}

int EscritorioKwin::alHecho(sd_bus_message* m) {
  auto serie = leerNumero(m);
  auto ok = leerNumero(m);
  auto x = leerNumero(m), y = leerNumero(m), ancho = leerNumero(m), alto = leerNumero(m);
  auto texto = leerTexto(m);
  if (!serie || !ok || !x || !y || !ancho || !alto || !texto) {
    return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "Argumentos inválidos");
  }
  respondioDesdeCarga_ = true;
  // A late answer to a request given up on is left alone.
  if (esperado_ != 0 && *serie == esperado_) {
    resultado_ = Resultado{*ok != 0, Rect{*x, *y, *ancho, *alto}, *texto};
  }
  return sd_bus_reply_method_return(m, nullptr);
}

int EscritorioKwin::alPedido(sd_bus_message* m) {
  // One script asks at a time; an older call still held belongs to a copy that is gone, and is
  // left to KWin's time-out.
  pedido_.reset(sd_bus_message_ref(m));
  pedidoDesde_ = Reloj::now();
  if (!cola_.empty()) {
    despachar();
  } else {
    armarReloj(opciones_.esperaPedido);
  }
  return 1;
}

void EscritorioKwin::despachar() {
  if (!pedido_ || cola_.empty()) return;
  Pedido p = std::move(cola_.front());
  cola_.pop_front();
  responderPedido(p);
}

void EscritorioKwin::responderPedido(const Pedido& p) {
  MensajeDbus m = std::move(pedido_);
  armarReloj(std::chrono::milliseconds(0));
  sd_bus_reply_method_return(m.get(), "ussiiii", p.serie, p.verbo.c_str(), p.id.c_str(), p.x, p.y,
                             p.ancho, p.alto);
}

void EscritorioKwin::armarReloj(std::chrono::milliseconds ms) {
  itimerspec t{};
  t.it_value.tv_sec = static_cast<time_t>(ms.count() / 1000);
  t.it_value.tv_nsec = static_cast<long>(ms.count() % 1000) * 1000000L;
  ::timerfd_settime(reloj_, 0, &t, nullptr);
}

std::optional<Resultado> EscritorioKwin::pedir(const char* verbo, const Ventana& v, Rect marco) {
  auto* o = dynamic_cast<ObjetoVentanaKwin*>(v.objeto());
  if (!o) return std::nullopt;
  auto entero = [](double d) {
    return std::isfinite(d) ? static_cast<std::int32_t>(std::lround(d)) : 0;
  };
  Pedido p{
      0, verbo, o->id, entero(marco.x), entero(marco.y), entero(marco.ancho), entero(marco.alto)};
  // KWin dropped a call held this long, and the script asks no more.
  const bool vencido = pedido_ && Reloj::now() - pedidoDesde_ > kPedidoVencido;
  std::optional<Resultado> r;
  if (!vencido) r = intentar(p);
  if (!r && (respondioDesdeCarga_ || Reloj::now() - ultimaCarga_ > kEntreCargas)) {
    // The script is gone (unloaded, or KWin started again, or its call dropped): loaded again;
    // a copy that never answered, not more often than every few seconds.
    pedido_.reset();
    std::string motivo;
    if (recargar(motivo)) {
      registro_.escribir("Tramola: el script de KWin no respondía; se cargó de nuevo");
      r = intentar(p);
    } else {
      registro_.escribir("Tramola: " + motivo);
    }
  }
  // What changed meanwhile is told from the run loop, not from inside this call.
  if (avisoPendiente_) {
    const std::uint64_t uno = 1;
    [[maybe_unused]] auto n = ::write(aviso_, &uno, sizeof uno);
  }
  if (!r) {
    if (!std::exchange(sinRespuesta_, true)) {
      registro_.escribir(
          "Tramola: el script de KWin no respondió a tiempo; las ventanas no se mueven");
    }
    return std::nullopt;
  }
  sinRespuesta_ = false;
  return r;
}

std::optional<Resultado> EscritorioKwin::intentar(Pedido p) {
  p.serie = ++serie_ == 0 ? ++serie_ : serie_;
  const auto serie = p.serie;
  cola_.push_back(std::move(p));
  esperado_ = serie;
  resultado_.reset();
  despachar();
  const bool respondio = esperar([&] { return resultado_.has_value(); }, opciones_.plazo);
  esperado_ = 0;
  if (!respondio) {
    std::erase_if(cola_, [&](const Pedido& q) { return q.serie == serie; });
    return std::nullopt;
  }
  return std::exchange(resultado_, std::nullopt);
}

bool EscritorioKwin::abrirVistaGeneral() {
  std::string error;
  // The Overview effect (Meta+W) where KWin has it, else Present Windows.
  for (const char* atajo : {"Overview", "ExposeAll"}) {
    if (llamar(
            "org.kde.kglobalaccel", "/component/kwin", "org.kde.kglobalaccel.Component",
            "invokeShortcut",
            [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", atajo); }, error)) {
      return true;
    }
  }
  registro_.escribir("Tramola: KWin no abrió la vista general: " + error);
  return false;
}

std::optional<std::string> EscritorioKwin::impedimento(FacilidadWayland f) const {
  switch (f) {
    case FacilidadWayland::frente:
    case FacilidadWayland::ventanas:
      if (sinRespuesta_) {
        return "KWin no responde al script de Tramola: reiniciá Tramola (o KWin: kwin_wayland "
               "--replace)";
      }
      return std::nullopt;
    case FacilidadWayland::portapapeles:
      if (portapapeles_) return std::nullopt;
      return "KWin no ofrece a Tramola el portapapeles de Wayland (ext-data-control-v1): no se "
             "pueden copiar archivos";
    case FacilidadWayland::vistaGeneral:
      if (atajos_) return std::nullopt;
      return "KWin no ofrece sus atajos globales (org.kde.kglobalaccel): no se puede abrir la "
             "vista "
             "general";
  }
  return std::nullopt;
}

}  // namespace

std::string plantillaKwinInstalada() {
  // Beside the program where it was installed under another prefix, else where the package puts
  // it.
  std::error_code error;
  const auto propio = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto junto =
        propio.parent_path().parent_path() / "share" / "tramola" / "kwin" / "tramola.js";
    if (std::filesystem::is_regular_file(junto, error)) return junto.string();
  }
  return TRAMOLA_DATADIR "/tramola/kwin/tramola.js";
}

std::unique_ptr<EscritorioWayland> crearEscritorioKwin(const OpcionesKwin& opciones,
                                                       Portapapeles* portapapeles,
                                                       RegistroSistema& registro,
                                                       std::string& motivo) {
  std::string error;
  auto bus = opciones.direccionSesion ? BusDbus::abrirDireccion(*opciones.direccionSesion, error)
                                      : BusDbus::abrir(BusDbus::Cual::sesion, error);
  if (!bus) {
    motivo = "no se pudo abrir el bus de sesión: " + error;
    return nullptr;
  }
  if (!bus->tieneDueno(kKwin)) {
    motivo = "KWin no responde en el bus de sesión (org.kde.KWin)";
    return nullptr;
  }
  auto kwin = std::make_unique<EscritorioKwin>(std::move(*bus), portapapeles, registro);
  if (!kwin->iniciar(opciones, motivo)) return nullptr;
  if (!kwin->esperar([&] { return kwin->informo(); },
                     std::max<Reloj::duration>(kPlazoInicio, 4 * kwin->plazo()))) {
    motivo = "el script de KWin de Tramola no informó la ventana al frente";
    return nullptr;
  }
  return kwin;
}

}  // namespace tramola::linux_
