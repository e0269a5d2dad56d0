/*
 * Keeps one socket connection to the input service alive and turns its messages into calls on the
 * listeners. The work sits in a shared state: an attempt connects, watches the descriptor and
 * replays the kept requests; reads are decoded and dispatched; a loss closes the connection and
 * schedules another attempt. The public methods forward to that state, and a request made while
 * there is no connection is either kept for the next one or dropped. Callbacks given to the queue
 * and the watcher hold the state weakly, so one that fires after the channel is gone does nothing.
 */
#include "backends/linux/servicio/canal_servicio.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tramola::linux_ {

namespace pe = protocolo_entrada;

namespace {}  // namespace

struct CanalServicio::Estado {
  Estado(std::string r, ColaPrincipal& c, VigiaDescriptores& v, RegistroSistema& reg)
      : ruta(std::move(r)), cola(c), vigia(v), registro(reg) {}
  ~Estado() { cerrar(); }

  std::string ruta;
  ColaPrincipal& cola;
  VigiaDescriptores& vigia;
  RegistroSistema& registro;
  std::weak_ptr<Estado> yo;
  Oyentes oyentes;

  int fd = -1;
  std::optional<pe::Canal> canal;
  Suscripcion vigilancia;
  bool saludado = false;
  // The wait before the next attempt: 0.25, 0.5, 1, 2, 4, then 8 seconds for as long as no hello
  // arrives.
  double pausa = kPausaMinima;
  bool reintentoPendiente = false;
  // The last failure said in the log, so that a service that stays away is said once.
  std::string dicho;
  std::string consecuencia;

  // What the application asked for, sent again on each connection.
  std::optional<std::pair<std::uint64_t, std::vector<pe::Combinacion>>> teclas;
  // Empty until the application first asks, so a new connection does not send a Caps Lock setting
  // nobody chose.
  std::optional<bool> bloqMayus;
  std::optional<double> plazo;

  void intentar();
  void cerrar();
  void leer();
  void tratar(const pe::Mensaje& m);
  void perdido(const std::string& motivo);
  void decir(const std::string& motivo);
  void reintentarLuego();
  bool enviar(const std::vector<std::uint8_t>& m) { return canal && canal->enviar(m); }
};

void CanalServicio::Estado::decir(const std::string& motivo) {
  if (motivo == dicho) return;
  dicho = motivo;
  registro.escribir("Tramola: el servicio de teclado (tramola-entrada) " + motivo + "; " +
                    consecuencia + ". Para arreglarlo, " + kArregloServicio);
}

void CanalServicio::Estado::intentar() {
  reintentoPendiente = false;
  if (canal) return;
  std::string error;
  fd = pe::conectar(ruta, error);
  if (fd < 0) {
    // Copied at once, since building the log line could overwrite errno.
    const int causa = errno;
    if (causa == ENOENT || causa == ECONNREFUSED) {
      decir("no está corriendo (" + ruta + ")");
    } else if (causa == EACCES || causa == EPERM) {
      decir("no deja conectarse a este usuario (" + ruta + ")");
    } else {
      decir("no contesta: " + error);
    }
    reintentarLuego();
    return;
  }
  canal.emplace(fd);
  saludado = false;
  vigilancia = vigia.vigilar(fd, [debil = yo] {
    if (auto e = debil.lock()) e->leer();
  });
  // The hello goes ahead of the replayed requests, which do not wait for the service's answer.
  enviar(pe::hola());
  if (plazo) enviar(pe::opciones(*plazo));
  if (teclas) enviar(pe::fijarTeclas(teclas->first, teclas->second));
  if (bloqMayus) enviar(pe::bloqMayus(*bloqMayus));
}

void CanalServicio::Estado::cerrar() {
  // The watch goes before the descriptor is closed: the system may give the same number to the
  // next file opened.
  vigilancia.quitar();
  canal.reset();
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void CanalServicio::Estado::reintentarLuego() {
  // One attempt pending at most, so that repeated losses neither pile up timers nor double the
  // pause twice.
  if (reintentoPendiente) return;
  reintentoPendiente = true;
  const double espera = pausa;
  pausa = std::min(pausa * 2, kPausaMaxima);
  cola.publicarTras(espera, [debil = yo] {
    if (auto e = debil.lock()) e->intentar();
  });
}

void CanalServicio::Estado::leer() {
  bool cerrado = false;
  // Handling a message can drop the connection, so `canal` is checked again on each turn; the test
  // after the loop keeps such a loss from being reported twice.
  while (canal) {
    auto datos = canal->recibir(cerrado);
    if (!datos) break;
    std::string error;
    auto m = pe::leer(*datos, error);
    if (!m) {
      perdido("mandó un mensaje que no se entiende (" + error + ")");
      return;
    }
    tratar(*m);
  }
  if (cerrado && canal) {
    // Closed before its hello: the service's peer checks refused this process.
    perdido(saludado ? "se cerró"
                     : "rechazó la conexión (¿el usuario no está en el grupo "
                       "tramola, o este programa no es el del paquete?)");
  }
}

void CanalServicio::Estado::tratar(const pe::Mensaje& m) {
  // Until the hello has settled the version, only log lines are taken besides it.
  if (!saludado && m.tipo != pe::Tipo::hola && m.tipo != pe::Tipo::registro) return;
  switch (m.tipo) {
    case pe::Tipo::hola:
      if (m.numero != pe::kVersion) {
        perdido("es de otra versión de Tramola (reinstalá el paquete)");
        return;
      }
      saludado = true;
      pausa = kPausaMinima;
      if (!dicho.empty()) registro.escribir("Tramola: el servicio de teclado ya contesta");
      // Forgotten once the service answers, so that the same failure later is logged again.
      dicho.clear();
      if (oyentes.conexion) oyentes.conexion(true);
      break;
    case pe::Tipo::pedido:
      if (oyentes.pedido) {
        oyentes.pedido(m.pedido);
      } else {
        // With nobody to decide, the key is let through at once instead of leaving the service
        // waiting for a verdict.
        enviar(pe::veredicto(m.pedido.id, false));
      }
      break;
    case pe::Tipo::vencido:
      if (oyentes.vencido) oyentes.vencido(m.numero);
      break;
    case pe::Tipo::oido:
      if (oyentes.oido) oyentes.oido(m.oido);
      break;
    case pe::Tipo::estado:
      if (oyentes.estado) oyentes.estado(m.estado);
      break;
    case pe::Tipo::registro:
      registro.escribir(m.texto);
      break;
    default:
      break;
  }
}

void CanalServicio::Estado::perdido(const std::string& motivo) {
  // Read before it is reset: listeners hear of a loss only if the hello had been received. By then
  // the connection is closed, so whatever they send from the callback is not sent.
  const bool estaba = saludado;
  cerrar();
  saludado = false;
  decir(motivo);
  if (estaba && oyentes.conexion) oyentes.conexion(false);
  reintentarLuego();
}

CanalServicio::CanalServicio(std::string ruta, ColaPrincipal& cola, VigiaDescriptores& vigia,
                             RegistroSistema& registro, std::string consecuencia)
    : estado_(std::make_shared<Estado>(std::move(ruta), cola, vigia, registro)) {
  // Set before the first attempt, whose callbacks copy it; an empty pointer there would leave them
  // without effect.
  estado_->yo = estado_;
  estado_->consecuencia = std::move(consecuencia);
  estado_->intentar();
}

CanalServicio::~CanalServicio() {
  estado_->cerrar();
}

void CanalServicio::fijarConsecuencia(std::string consecuencia) {
  // Used by the next failure logged; one already said is not repeated with the new text.
  estado_->consecuencia = std::move(consecuencia);
}

CanalServicio::Oyentes& CanalServicio::oyentes() {
  return estado_->oyentes;
}

bool CanalServicio::conectado() const {
  return estado_->saludado;
}

bool CanalServicio::esperar(const std::function<bool()>& listo, double segundos) {
  auto& e = *estado_;
  return esperarEnCanal(
      listo,
      [&e] {
        e.leer();
        return e.canal ? e.canal->descriptor() : -1;
      },
      segundos);
}

bool CanalServicio::esperarSaludo(double segundos) {
  return esperar([this] { return estado_->saludado; }, segundos);
}

void CanalServicio::fijarTeclas(std::uint64_t generacion,
                                const std::vector<pe::Combinacion>& teclas) {
  // Kept even when sending fails, so the next connection carries the latest list.
  estado_->teclas.emplace(generacion, teclas);
  estado_->enviar(pe::fijarTeclas(generacion, teclas));
}

void CanalServicio::veredicto(std::uint64_t id, bool tragar) {
  estado_->enviar(pe::veredicto(id, tragar));
}

void CanalServicio::veredictoTrasLoEncolado(std::uint64_t id, bool tragar) {
  estado_->cola.publicar([debil = std::weak_ptr<Estado>(estado_), id, tragar] {
    if (auto e = debil.lock()) e->enviar(pe::veredicto(id, tragar));
  });
}

bool CanalServicio::emitir(const std::vector<pe::Pulso>& pulsos) {
  return estado_->saludado && estado_->enviar(pe::emitir(pulsos));
}

bool CanalServicio::escribir(const std::vector<pe::Combinacion>& combinaciones) {
  return estado_->saludado && estado_->enviar(pe::escribir(combinaciones));
}

void CanalServicio::apartarTeclas(bool apartar) {
  auto& e = *estado_;
  if (!e.teclas) return;
  // Sends an empty list under the same generation and leaves the kept one untouched, which is what
  // the later call with false restores.
  e.enviar(pe::fijarTeclas(e.teclas->first,
                           apartar ? std::vector<pe::Combinacion>{} : e.teclas->second));
}

void CanalServicio::fijarBloqMayus(bool activo) {
  estado_->bloqMayus = activo;
  estado_->enviar(pe::bloqMayus(activo));
}

void CanalServicio::fijarPlazo(double plazo) {
  estado_->plazo = plazo;
  estado_->enviar(pe::opciones(plazo));
}

}  // namespace tramola::linux_
