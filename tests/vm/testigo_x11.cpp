// An X client for the guest's tests: a window over the whole screen, with the keyboard focus,
// that prints every button and key it gets, one line each, with the time it got it on the
// monotonic clock. Given touchpads' event nodes, it also prints when fingers land on and lift off
// each one, with the time the kernel stamped on that frame's SYN_REPORT, on the same clock:
//
//   listo                      the window is up and has the focus
//   boton N T                  button N pressed (rueda N T: buttons 4 to 7, the wheel)
//   tecla KEYSYM T             key pressed (XF86AudioPlay, …)
//   toca NODO T / suelta NODO T  the first finger landed / the last lifted
//
//   testigo_x11 [/dev/input/eventN...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

double ahora() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Touchpad {
  std::string nodo;
  int fd;
  int tocado = -1;  // BTN_TOUCH's value in the frame being read; -1 when it did not change
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<Touchpad> touchpads;
  for (int i = 1; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      std::perror(argv[i]);
      return 1;
    }
    int reloj = CLOCK_MONOTONIC;
    ioctl(fd, EVIOCSCLOCKID, &reloj);
    touchpads.push_back({argv[i], fd});
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "testigo_x11: no se pudo abrir la pantalla\n");
    return 1;
  }
  const int pantalla = DefaultScreen(d);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.event_mask = ButtonPressMask | KeyPressMask | ExposureMask;
  Window w = XCreateWindow(d, RootWindow(d, pantalla), 0, 0,
                           static_cast<unsigned>(DisplayWidth(d, pantalla)),
                           static_cast<unsigned>(DisplayHeight(d, pantalla)), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
  // Windows mapped or raised later (Tramola's own, the first time it runs or when a second copy
  // asks it for its settings) would take the clicks: the witness stays on top.
  XSelectInput(d, RootWindow(d, pantalla), SubstructureNotifyMask);
  XMapRaised(d, w);
  XEvent e;
  do XNextEvent(d, &e);
  while (e.type != Expose);
  XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  std::printf("listo\n");

  std::vector<pollfd> esperas{{ConnectionNumber(d), POLLIN, 0}};
  for (const auto& t : touchpads) esperas.push_back({t.fd, POLLIN, 0});
  for (;;) {
    while (XPending(d)) {
      XNextEvent(d, &e);
      const double t = ahora();
      if ((e.type == MapNotify && e.xmap.window != w) ||
          (e.type == ConfigureNotify && e.xconfigure.window != w)) {
        XRaiseWindow(d, w);
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        XFlush(d);
      } else if (e.type == ButtonPress) {
        // Buttons 4 to 7 are the wheel: the touchpad's own scrolling, not a click.
        const bool rueda = e.xbutton.button >= 4 && e.xbutton.button <= 7;
        std::printf("%s %u %.6f\n", rueda ? "rueda" : "boton", e.xbutton.button, t);
      } else if (e.type == KeyPress) {
        const char* nombre = XKeysymToString(XLookupKeysym(&e.xkey, 0));
        std::printf("tecla %s %.6f\n", nombre ? nombre : "?", t);
      }
    }
    if (::poll(esperas.data(), esperas.size(), -1) < 0) continue;
    for (std::size_t i = 1; i < esperas.size(); ++i) {
      if (!(esperas[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Touchpad& tp = touchpads[i - 1];
      input_event ev;
      ssize_t n;
      while ((n = ::read(tp.fd, &ev, sizeof ev)) == static_cast<ssize_t>(sizeof ev)) {
        if (ev.type == EV_KEY && ev.code == BTN_TOUCH) tp.tocado = ev.value;
        if (ev.type == EV_SYN && ev.code == SYN_REPORT && tp.tocado >= 0) {
          std::printf("%s %s %ld.%06ld\n", tp.tocado ? "toca" : "suelta", tp.nodo.c_str(),
                      static_cast<long>(ev.input_event_sec),
                      static_cast<long>(ev.input_event_usec));
          tp.tocado = -1;
        }
      }
      if (n == 0 || (n < 0 && errno == ENODEV)) {  // unplugged
        esperas[i].fd = -1;
      }
    }
  }
}
