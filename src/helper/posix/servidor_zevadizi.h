#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backends/posix/bucle_posix.h"
#include "helper/posix/pares.h"
#include "helper/zevadizi.h"
#include "platform/registro_sistema.h"

namespace tramola::posix {

// The listening socket that systemd handed over (socket activation: LISTEN_PID is this process
// and LISTEN_FDS at least 1), or -1 when there is none. A descriptor that is not a listening
// Unix stream socket is refused with `error`.
int socketHeredado(std::string& error);

// Listens on a new socket at `ruta`, in a folder that only this user can write (created with
// mode 0755 when missing). A stale socket there is replaced; anything else is left alone and
// refused. The socket gets `modo`, and `grupo` when given. -1 with `error` on failure.
int escucharEn(const std::string& ruta, mode_t modo, std::optional<gid_t> grupo,
               std::string& error);

// The helper's side of the channel: accepts connections on `escucha` (which it takes over),
// refuses peers that the policy does not allow before reading anything from them (one line on
// `avisos`), reads request lines and answers each with the status line. A malformed request
// closes its connection, which then counts as that client's going away.
class ServidorZevadizi {
 public:
  ServidorZevadizi(BuclePosix& bucle, Zevadizi& zevadizi, PoliticaPares politica, int escucha,
                   RegistroSistema& avisos);
  ~ServidorZevadizi();
  ServidorZevadizi(const ServidorZevadizi&) = delete;
  ServidorZevadizi& operator=(const ServidorZevadizi&) = delete;

  class Conexion;

 private:
  void aceptar();
  void quitar(Conexion* c);

  BuclePosix& bucle_;
  Zevadizi& zevadizi_;
  PoliticaPares politica_;
  int escucha_;
  RegistroSistema& avisos_;
  Suscripcion vigia_;
  std::map<Conexion*, std::shared_ptr<Conexion>> conexiones_;
};

}  // namespace tramola::posix
