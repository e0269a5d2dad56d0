#include "helper/linux/energia_logind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string_view>

namespace tramola::helper_linux {
namespace {

constexpr const char* kUpowerRuta = "/org/freedesktop/UPower";
constexpr const char* kUpowerInterfaz = "org.freedesktop.UPower";
constexpr const char* kPantallaRuta = "/org/freedesktop/UPower/devices/DisplayDevice";
constexpr const char* kDispositivoInterfaz = "org.freedesktop.UPower.Device";
constexpr const char* kAsiento = "/org/freedesktop/login1/seat/seat0";

// What an inhibitor blocks is a list of words joined by ':'.
bool bloqueaReposo(std::string_view que) {
  while (!que.empty()) {
    auto fin = que.find(':');
    if (que.substr(0, fin) == "sleep") return true;
    if (fin == std::string_view::npos) break;
    que.remove_prefix(fin + 1);
  }
  return false;
}

// The idle actions that put the machine to sleep, as logind names them.
bool duerme(std::string_view accion) {
  return accion == "suspend" || accion == "hibernate" || accion == "hybrid-sleep" ||
         accion == "suspend-then-hibernate";
}

std::uint64_t microsegundosMonotonicos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(t.tv_nsec) / 1000u;
}

// Whether the other end of an inhibitor's descriptor went away (logind restarted or gone).
bool huerfano(int fd) {
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

}  // namespace

bool LecturasLogind::leerTapaCerrada() {
  if (auto v = bus_.propiedadBool(kLogind, kLogindRuta, kLogindGestor, "LidClosed")) return *v;
  return respaldo_.leerTapaCerrada();
}

Energia LecturasLogind::leerEnergia() {
  auto enBateria = bus_.propiedadBool(kUpower, kUpowerRuta, kUpowerInterfaz, "OnBattery");
  if (!enBateria) return respaldo_.leerEnergia();
  Energia e;
  e.enchufada = !*enBateria;
  auto presente = bus_.propiedadBool(kUpower, kPantallaRuta, kDispositivoInterfaz, "IsPresent");
  auto carga = presente == true ? bus_.propiedadDouble(kUpower, kPantallaRuta, kDispositivoInterfaz,
                                                       "Percentage")
                                : std::nullopt;
  if (carga && std::isfinite(*carga)) {
    e.bateria = static_cast<std::int64_t>(std::trunc(std::clamp(*carga, 0.0, 100.0)));
  } else {
    e.bateria = respaldo_.leerEnergia().bateria;
  }
  return e;
}

double LecturasLogind::leerSegundosSinUso() {
  auto activa =
      bus_.propiedad(kLogind, kAsiento, "org.freedesktop.login1.Seat", "ActiveSession", "(so)");
  const char* id = nullptr;
  const char* ruta = nullptr;
  if (!activa || sd_bus_message_read(activa->get(), "(so)", &id, &ruta) <= 0 || !ruta ||
      std::string_view(ruta) == "/") {
    return 0;
  }
  std::string sesion = ruta;
  constexpr const char* kSesion = "org.freedesktop.login1.Session";
  if (bus_.propiedadBool(kLogind, sesion.c_str(), kSesion, "IdleHint") != true) return 0;
  auto desde = bus_.propiedadU64(kLogind, sesion.c_str(), kSesion, "IdleSinceHintMonotonic");
  auto ahora = microsegundosMonotonicos();
  if (!desde || *desde == 0 || *desde > ahora) return 0;
  return static_cast<double>(ahora - *desde) / 1e6;
}

std::optional<std::int64_t> LecturasLogind::minutosSistema(bool) {
  auto accion = bus_.propiedadTexto(kLogind, kLogindRuta, kLogindGestor, "IdleAction");
  if (!accion) return std::nullopt;
  if (!duerme(*accion)) return 0;
  auto plazo = bus_.propiedadU64(kLogind, kLogindRuta, kLogindGestor, "IdleActionUSec");
  if (!plazo) return std::nullopt;
  // Rounded up: the machine is never put to sleep before the system itself would.
  constexpr std::uint64_t kMinuto = 60'000'000;
  return static_cast<std::int64_t>(std::max<std::uint64_t>(1, (*plazo + kMinuto - 1) / kMinuto));
}

bool LecturasLogind::leerOtraAppPideDespierta() {
  std::string error;
  auto m = bus_.llamar(kLogind, kLogindRuta, kLogindGestor, "ListInhibitors", error);
  if (!m || sd_bus_message_enter_container(m->get(), 'a', "(ssssuu)") <= 0) return false;
  const char *que, *quien, *porque, *modo;
  std::uint32_t uid, pid;
  while (sd_bus_message_read(m->get(), "(ssssuu)", &que, &quien, &porque, &modo, &uid, &pid) > 0) {
    // The helper's own inhibitor is listed too; it is told apart by its process, and by its name
    // where the process is not known to logind as this one (a bus seen from another namespace).
    bool propio =
        pid == static_cast<std::uint32_t>(::getpid()) ||
        (std::string_view(quien) == kQuienInhibe && std::string_view(porque) == kPorQueInhibe);
    if (!propio && std::string_view(modo) == "block" && bloqueaReposo(que)) return true;
  }
  return false;
}

MandosLogind::MandosLogind(BusSistema& bus, ColaPrincipal& cola, VigiaDescriptores& vigia,
                           RegistroSistema& avisos)
    : bus_(bus), cola_(cola), descriptores_(vigia), avisos_(avisos) {}

MandosLogind::~MandosLogind() {
  soltar();
}

void MandosLogind::desactivarReposo(bool desactivado) {
  quiere_ = desactivado;
  if (desactivado) {
    tomar();
  } else {
    soltar();
  }
}

void MandosLogind::tomar() {
  if (fd_ >= 0) return;
  // A reconnection made here has already taken it again (retomar).
  bus_.bus();
  if (fd_ >= 0) return;
  std::string error;
  auto m = bus_.llamar(kLogind, kLogindRuta, kLogindGestor, "Inhibit", error, "ssss",
                       "handle-lid-switch:sleep", kQuienInhibe, kPorQueInhibe, "block");
  int recibido = -1;
  if (m && sd_bus_message_read(m->get(), "h", &recibido) > 0) {
    // The descriptor belongs to the reply: a copy of our own, kept from the helper's children.
    fd_ = ::fcntl(recibido, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) error = "no se pudo guardar su descriptor";
  } else if (m) {
    error = "la respuesta no trae un descriptor";
  }
  if (fd_ < 0) {
    if (!avisado_)
      avisos_.escribir("tramola-zevadizi: logind no dio el bloqueo del reposo: " + error);
    avisado_ = true;
    if (!reintentoPendiente_) {
      reintentoPendiente_ = true;
      cola_.publicarTras(kReintento, [debil = std::weak_ptr<MandosLogind*>(yo_)] {
        auto yo = debil.lock();
        if (!yo) return;
        (*yo)->reintentoPendiente_ = false;
        if ((*yo)->quiere_) (*yo)->tomar();
      });
    }
    return;
  }
  avisado_ = false;
  // logind closes its end when it drops the inhibitor (for instance on a restart): then the
  // machine could sleep again, so it is taken anew (or retried while logind is away).
  vigia_ = descriptores_.vigilar(fd_, [this] {
    soltar();
    if (quiere_) tomar();
  });
}

void MandosLogind::soltar() {
  vigia_.quitar();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void MandosLogind::retomar() {
  if (fd_ >= 0 && huerfano(fd_)) soltar();
  if (quiere_) tomar();
}

void MandosLogind::dormirAhora() {
  std::string error;
  if (!bus_.llamar(kLogind, kLogindRuta, kLogindGestor, "Suspend", error, "b", 0)) {
    avisos_.escribir("tramola-zevadizi: logind no suspendió la máquina: " + error);
  }
}

}  // namespace tramola::helper_linux
