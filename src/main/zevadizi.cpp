#include "main/zevadizi.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <optional>

#include "backends/posix/bucle_posix.h"
#include "backends/posix/canal_zevadizi_posix.h"
#include "backends/posix/procesos_posix.h"
#include "backends/posix/registro_stderr.h"
#include "backends/posix/reloj_posix.h"
#include "helper/linux/bus_sistema.h"
#include "helper/linux/energia_logind.h"
#include "helper/pmset.h"
#include "helper/posix/diario_archivo.h"
#include "helper/posix/lecturas_linux.h"
#include "helper/posix/servidor_zevadizi.h"
#include "helper/zevadizi.h"
#include "lid/protocolo_zevadizi.h"
#include "main/lector_opciones.h"

namespace tramola {
namespace {

constexpr const char* kUso =
    "Uso: tramola-zevadizi [OPCIONES]\n"
    "\n"
    "El ayudante de Tramola: mantiene la máquina despierta con la tapa cerrada mientras Tramola\n"
    "se lo pide, y la deja dormir como siempre cuando Tramola se va. Corre como root; systemd lo\n"
    "arranca cuando Tramola se conecta a su socket (docs/helper-protocol.md).\n"
    "\n"
    "  --socket RUTA           escucha en RUTA (por omisión /run/tramola/zevadizi.sock), salvo\n"
    "                          que systemd le pase el socket ya abierto\n"
    "  --permitir-uid USUARIO  acepta clientes de ese usuario (nombre o número) además de root;\n"
    "                          se puede repetir\n"
    "  --permitir-grupo GRUPO  acepta clientes de ese grupo (nombre o número); el socket queda\n"
    "                          de ese grupo con modo 0660\n"
    "  --aplicacion RUTA       acepta solo clientes que ejecuten ese archivo\n"
    "  --registro RUTA         el archivo de registro (por omisión\n"
    "                          /var/log/tramola/zevadizi.log)\n"
    "  --pmset RUTA            el programa que cambia el reposo del sistema (por omisión\n"
    "                          /usr/bin/pmset); si no existe y logind está en el bus del\n"
    "                          sistema, el reposo se maneja con logind y la energía se lee de\n"
    "                          UPower\n"
    "  --tapas CARPETA         dónde leer el estado de la tapa cuando logind no lo dice (por\n"
    "                          omisión /proc/acpi/button/lid)\n"
    "  --fuentes CARPETA       dónde leer las fuentes de energía cuando UPower no lo dice (por\n"
    "                          omisión /sys/class/power_supply)\n"
    "  --help                  esta ayuda\n";

// What runs when no option is given. The empty `politica` lists no users and no group, and leaves
// the program a client runs unrestricted.
struct Opciones {
  std::string socket = posix::kSocketZevadizi;
  std::string registro = posix::kDiarioZevadizi;
  std::string pmset = std::string(kRutaPmset);
  posix::RaicesLinux raices;
  posix::PoliticaPares politica;
};

// A number is tried first and taken as it is, without checking that an account has it: "1000"
// gives uid 1000 even if no such user exists. The limit leaves out 0xFFFFFFFF, which as a uid_t is
// -1, the value system calls use for "no id". Anything else is looked up as a name, and a failed
// lookup counts as no such user.
std::optional<uid_t> usuario(const std::string& s) {
  if (auto n = enteroDecimal(s); n && *n >= 0 && *n <= 0xFFFFFFFELL) return static_cast<uid_t>(*n);
  if (const passwd* p = ::getpwnam(s.c_str())) return p->pw_uid;
  return std::nullopt;
}

// The same rule as for users, against the group database: "0" is group 0 without a lookup, while
// "input" has to exist.
std::optional<gid_t> grupo(const std::string& s) {
  if (auto n = enteroDecimal(s); n && *n >= 0 && *n <= 0xFFFFFFFELL) return static_cast<gid_t>(*n);
  if (const group* g = ::getgrnam(s.c_str())) return g->gr_gid;
  return std::nullopt;
}

// The options, or the exit status when there is nothing to run.
std::optional<int> leer(const std::vector<std::string>& args, Opciones& o, std::ostream& out,
                        std::ostream& err) {
  // Makes a setter for a plain text option. It keeps a reference to the destination, so it must
  // not outlive `o`. Setters answer with an error text, and an empty one means the value was
  // accepted.
  auto en = [](std::string& destino) {
    return [&destino](const std::string& v) {
      destino = v;
      return std::string();
    };
  };
  LectorOpciones lector("tramola-zevadizi", kUso);
  lector.conValor("--socket", en(o.socket))
      .conValor("--registro", en(o.registro))
      .conValor("--pmset", en(o.pmset))
      .conValor("--tapas", en(o.raices.tapas))
      .conValor("--fuentes", en(o.raices.fuentes))
      .conValor("--aplicacion",
                [&](const std::string& v) -> std::string {
                  if (v.front() != '/') return "--aplicacion necesita una ruta absoluta";
                  o.politica.aplicacion = v;
                  return {};
                })
      .conValor("--permitir-uid",
                [&](const std::string& v) -> std::string {
                  auto u = usuario(v);
                  if (!u) return "no existe el usuario " + v;
                  // Adds to the list, which is what lets the option be repeated.
                  o.politica.uids.push_back(*u);
                  return {};
                })
      .conValor("--permitir-grupo", [&](const std::string& v) -> std::string {
        // A second group is refused, even the same one, because the socket file can belong to only
        // one.
        if (o.politica.grupo) return "--permitir-grupo va una sola vez";
        auto g = grupo(v);
        if (!g) return "no existe el grupo " + v;
        o.politica.grupo = *g;
        return {};
      });
  return lector.leer(args, out, err);
}

// The signals that stop the helper. Read from a descriptor on the loop rather than caught, so that
// the helper restores normal sleep and logs its end before it goes.
struct SenalesFin {
  // Blocking comes before the descriptor is made because signalfd only receives signals that are
  // blocked; an unblocked SIGTERM would end the process at once, with sleep not restored.
  SenalesFin() {
    sigemptyset(&conjunto);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&conjunto, s);
    // From here on one that arrives waits for the loop, even during start-up.
    pthread_sigmask(SIG_BLOCK, &conjunto, nullptr);
    // Non-blocking, so that the reading loop in leer ends when nothing is left instead of hanging
    // the loop. A failure leaves -1, which ejecutarZevadizi checks.
    fd = ::signalfd(-1, &conjunto, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~SenalesFin() {
    if (fd >= 0) ::close(fd);
  }
  // The first signal waiting, by name; empty when none is.
  std::string leer() const {
    // Reads until the descriptor is empty, so that signals that came together do not wake the loop
    // again. If SIGTERM and SIGINT are both waiting, the one read first gives the name and the
    // other is discarded.
    std::string nombre;
    signalfd_siginfo info{};
    while (::read(fd, &info, sizeof info) == sizeof info) {
      if (nombre.empty()) {
        nombre = info.ssi_signo == SIGTERM  ? "SIGTERM"
                 : info.ssi_signo == SIGINT ? "SIGINT"
                                            : "SIGHUP";
      }
    }
    return nombre;
  }

  sigset_t conjunto;
  int fd = -1;
};

}  // namespace

int ejecutarZevadizi(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Opciones o;
  // A value here means there is nothing to run, as after --help or bad usage.
  if (auto estado = leer(args, o, out, err)) return *estado;

  // Set up before the socket and everything else, so a stop request during start-up is kept until
  // the loop can handle it.
  SenalesFin senales;
  if (senales.fd < 0) {
    err << "tramola-zevadizi: no se pueden atender las señales de fin\n";
    return 1;
  }
  std::string error;
  // Held until the process ends: the mark that this helper serves the socket.
  posix::CerrojoSocket cerrojo;
  // Three outcomes: a descriptor when systemd passed one, a negative value with an empty `error`
  // when it passed none, and a negative value with a text when something failed. Only the second
  // goes on to open a socket; a failure is reported, not hidden by opening another.
  int escucha = posix::socketHeredado(cerrojo, error);
  if (escucha < 0 && error.empty()) {
    // Only root and the allowed users can reach the socket; the peer check decides the rest.
    mode_t modo = o.politica.grupo ? 0660 : (o.politica.uids.empty() ? 0600 : 0666);
    // A group gives 0660 and no extra clients gives 0600. Listed users need 0666, because a file
    // mode cannot name several users; `politica` then tells them apart.
    escucha = posix::escucharEn(o.socket, modo, o.politica.grupo, cerrojo, error);
  }
  if (escucha < 0) {
    err << "tramola-zevadizi: " << error << '\n';
    return 1;
  }
  // A client that goes away mid-answer is not a reason to die.
  ::signal(SIGPIPE, SIG_IGN);

  posix::RelojPosix reloj;
  posix::BuclePosix bucle;
  posix::ProcesosPosix procesos(kPlazoPmset);
  posix::RegistroStderr avisos;
  posix::LecturasLinux lecturasLinux(o.raices);
  Pmset pmset(procesos, o.pmset, &avisos);
  // These start at pmset and the plain Linux readings and are both switched when logind is chosen.
  // The rest of the function uses only the pointers.
  LecturasSistema* lecturas = &lecturasLinux;
  MandosEnergia* mandos = &pmset;
  // pmset where the system has it; otherwise logind, when it is on the system bus. Chosen once.
  std::optional<helper_linux::BusSistema> bus;
  // Declared outside the branches because `lecturas` and `mandos` may point into them until the
  // end; inside a branch they would be gone before the loop ran.
  std::optional<helper_linux::LecturasLogind> lecturasLogind;
  std::optional<helper_linux::MandosLogind> mandosLogind;
  // An executable pmset wins, and in that case the system bus is never opened.
  if (::access(o.pmset.c_str(), X_OK) == 0) {
    avisos.escribir("tramola-zevadizi: el reposo se maneja con " + o.pmset);
  } else if (bus.emplace(bucle, reloj, avisos); bus->tieneDueno(helper_linux::kLogind)) {
    // Gets the plain Linux readings as well, to use when logind or UPower does not give an answer.
    lecturasLogind.emplace(*bus, lecturasLinux);
    mandosLogind.emplace(*bus, bucle, bucle, avisos);
    // The callback refers to the object held in the optional, so `mandosLogind` must not be reset
    // or emplaced again after this.
    bus->alReconectar([&m = *mandosLogind] { m.retomar(); });
    lecturas = &*lecturasLogind;
    mandos = &*mandosLogind;
    avisos.escribir(
        "tramola-zevadizi: el reposo se maneja con logind y la energía se lee de UPower (bus del "
        "sistema)");
  } else {
    // The helper still starts: `mandos` stays on pmset, whose program cannot be run, and the lid
    // and power readings remain those of `lecturasLinux`.
    bus.reset();
    avisos.escribir("tramola-zevadizi: no hay " + o.pmset +
                    " ni logind en el bus del sistema: el reposo no se puede cambiar");
  }
  posix::DiarioArchivo diario(o.registro);
  Zevadizi zevadizi(FacilidadesZevadizi{reloj, bucle, *lecturas, *mandos, diario});
  posix::ServidorZevadizi servidor(bucle, bucle, zevadizi, o.politica, escucha, avisos);
  // Declared last, so it is destroyed first and its callback cannot run once the objects it
  // captures are gone.
  Suscripcion fin = bucle.vigilar(senales.fd, [&] {
    auto como = senales.leer();
    // The loop may wake with no signal to read; that is not a request to stop.
    if (como.empty()) return;
    // The helper is stopped before the loop, so normal sleep is asked for while the bus and the
    // other services are still in place.
    zevadizi.detener(como);
    bucle.detener();
  });
  // Comes before the loop runs, so the helper has started when the first event is handled.
  zevadizi.arrancar();
  zevadizi.anotar("zevadizi listo");
  bucle.ejecutar();
  return 0;
}

}  // namespace tramola
