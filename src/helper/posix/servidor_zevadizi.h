#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "helper/avisos_rechazo.h"
#include "helper/posix/pares.h"
#include "helper/zevadizi.h"
#include "platform/cola_principal.h"
#include "platform/registro_sistema.h"
#include "platform/vigia_descriptores.h"

namespace tramola::posix {

// The mark of the one helper that serves a socket: an exclusive lock on "<socket>.lock" beside
// it, held while this object lives (the descriptor is kept from child processes). The file itself
// stays; only the lock says anything.
class CerrojoSocket {
 public:
  CerrojoSocket() = default;
  ~CerrojoSocket();
  CerrojoSocket(const CerrojoSocket&) = delete;
  CerrojoSocket& operator=(const CerrojoSocket&) = delete;

  // Takes the lock beside the socket at `rutaSocket`, waiting up to `espera` seconds while another
  // process holds it. False with `error` when it cannot.
  bool tomar(const std::string& rutaSocket, double espera, std::string& error);
  bool tomado() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The listening socket that systemd handed over (socket activation: LISTEN_PID is this process
// and LISTEN_FDS at least 1), or -1 when there is none. A descriptor that is not a listening
// Unix stream socket is refused with `error`. When the socket's folder is one that only this user
// can write, `cerrojo` is taken beside it, so that a helper started by hand on the same path
// refuses to run; another process holding it is refused with `error` too.
int socketHeredado(CerrojoSocket& cerrojo, std::string& error);

// Listens on a new socket at `ruta`, in a folder that only this user can write (created with
// mode 0755 when missing). `cerrojo` is taken first: while another helper holds it, nothing is
// touched. An existing socket that somebody still listens on (a helper of an older kind, or
// systemd's own socket) is left alone and refused; a stale one is replaced; anything else is
// left alone and refused. The socket gets `modo`, and `grupo` when given. -1 with `error` on
// failure.
int escucharEn(const std::string& ruta, mode_t modo, std::optional<gid_t> grupo,
               CerrojoSocket& cerrojo, std::string& error);

// The helper's side of the channel: accepts connections on `escucha` (which it takes over),
// refuses peers that the policy does not allow before reading anything from them (a line on
// `avisos`, at most one per user and minute), reads request lines and answers each with the
// status line. A malformed request closes its connection, which then counts as that client's
// going away. When the process runs out of descriptors, the socket is left unwatched for
// kPausaAceptar (one line says so), rather than woken again and again by a connection it cannot
// take.
class ServidorZevadizi {
 public:
  static constexpr double kPausaAceptar = 1;  // seconds

  ServidorZevadizi(ColaPrincipal& cola, VigiaDescriptores& vigia, Zevadizi& zevadizi,
                   PoliticaPares politica, int escucha, RegistroSistema& avisos);
  ~ServidorZevadizi();
  ServidorZevadizi(const ServidorZevadizi&) = delete;
  ServidorZevadizi& operator=(const ServidorZevadizi&) = delete;

  class Conexion;

 private:
  void aceptar();
  void vigilarEscucha();
  void pausar(int error);
  void quitar(Conexion* c);

  ColaPrincipal& cola_;
  VigiaDescriptores& descriptores_;
  Zevadizi& zevadizi_;
  PoliticaPares politica_;
  int escucha_;
  RegistroSistema& avisos_;
  AvisosRechazo rechazos_;
  Suscripcion vigia_;
  bool agotado_ = false;  // out of descriptors: said once, until a connection is taken again
  std::map<Conexion*, std::shared_ptr<Conexion>> conexiones_;
  // The resumption queued for later holds this weakly.
  std::shared_ptr<ServidorZevadizi*> yo_ = std::make_shared<ServidorZevadizi*>(this);
};

}  // namespace tramola::posix
