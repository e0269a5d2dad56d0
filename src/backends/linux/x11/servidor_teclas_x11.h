#pragma once

#include <memory>
#include <string>

namespace tramola::linux_ {

// The process that holds the application's key grabs on X11 (`tramola-teclas`). A grabbed press
// freezes the whole keyboard until the grabbing client answers it, so the grabs are not the
// application's own: a stopped application (Ctrl+Z, a debugger), a hung one or a busy one would
// hold every key of the session for as long as it stays so. This small process holds them
// instead, on a connection of its own, and asks the application over a socket pair for each press;
// it waits at most the deadline for the answer, then passes the press on and asks no more until
// the application answers again. It never stops with the application (a process group of its
// own: a terminal's Ctrl+Z does not reach it), never writes to a terminal, and ends with it: when
// the socket closes or the application dies (PR_SET_PDEATHSIG), its grabs go with its connection.
//
// What it does on its own, with no question: Caps Lock that toggles on press (the lock the press
// found on is turned off there and then), and letting every grab go while the application is
// stopped by the user (soltar … retomar).
//
// The protocol is `protocolo_teclas.h`.
class ServidorTeclasX11 {
 public:
  // On the display `pantalla`, answering on the socket `fd`. None when the display cannot be
  // opened, with the reason in `error`.
  static std::unique_ptr<ServidorTeclasX11> crear(const std::string& pantalla, int fd,
                                                  std::string& error);
  ~ServidorTeclasX11();
  ServidorTeclasX11(const ServidorTeclasX11&) = delete;
  ServidorTeclasX11& operator=(const ServidorTeclasX11&) = delete;

  // Serves until the application closes its end or the X server is lost; the process' exit
  // status.
  int ejecutar();

  struct Estado;

 private:
  explicit ServidorTeclasX11(std::unique_ptr<Estado> e);
  std::unique_ptr<Estado> estado_;
};

}  // namespace tramola::linux_
