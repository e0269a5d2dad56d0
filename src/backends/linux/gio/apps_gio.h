#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registro_sistema.h"

namespace tramola::linux_ {

// An installed application as GIO lists it: its desktop-file id without ".desktop" (the Linux
// counterpart of a bundle identifier), and what tells its windows apart.
struct AppGio {
  std::string id;
  std::string nombre;
  std::string archivo;       // the desktop entry's path
  std::string claseVentana;  // StartupWMClass, when the entry says it
  std::string ejecutable;    // the file name of the program it runs
};

// Every application entry GIO knows, hidden ones too (a running application may have one).
std::vector<AppGio> appsGio();

// What a window says of the application it belongs to, for finding that application's entry.
struct SenasApp {
  // The id the toolkit or the compositor declares (_GTK_APPLICATION_ID on X11, the app id on
  // Wayland): taken as it is when an entry has it.
  std::string id;
  // The window's class and instance (WM_CLASS on X11; on Wayland the app id again), matched
  // against the entries' ids and StartupWMClass.
  std::string clase;
  std::string instancia;
  std::int32_t pid = 0;  // its program's file name is matched against the entries' programs
};

// The applications' entries and opening things through GIO (GDesktopAppInfo, the default handler
// of a URI), which understands the entries' Exec field codes, terminals, D-Bus activation and
// startup notification: what the X11 and Wayland workspaces share. Main thread only.
class AppsGio {
 public:
  explicit AppsGio(RegistroSistema& registro) : registro_(registro) {}

  // The desktop-file id of the application the signs point to: the declared id, the class, the
  // instance or the program as an entry's id (as they are and in lower case), then an entry whose
  // StartupWMClass is the class or instance, then one that runs that program. The list of entries
  // is read again, at most every kReleer seconds, when none matches: the application may have
  // been installed since. None when no entry matches.
  std::optional<std::string> idDe(const SenasApp& senas) const;
  // The application's name as its entry gives it; none when there is no entry by that id.
  std::optional<std::string> nombreDe(const std::string& id) const;
  std::optional<std::string> rutaDeApp(const std::string& id) const;
  // Starts the application, with one log line when it cannot; false when there is no entry.
  bool lanzar(const std::string& id);
  bool abrirUrl(const std::string& url);
  std::optional<std::string> iconoDeArchivo(const std::string& ruta) const;

  static constexpr double kReleer = 10;

 private:
  RegistroSistema& registro_;
  mutable std::vector<AppGio> apps_;
  mutable double appsLeidas_ = -1;  // monotonic seconds of the last reading; -1: never
};

// The file name of process `pid`'s program; empty when it cannot be read.
std::string ejecutableDeProceso(std::int32_t pid);

}  // namespace tramola::linux_
