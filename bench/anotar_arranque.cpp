// The program that a key's "open an application" starts in bench_atajos_comparados: it writes
// the monotonic time it began running, in nanoseconds, as one line on the FIFO it is given, and
// ends. The clock is the system's, so the bench compares it with the time it sent the key.
//
//   anotar_arranque FIFO
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  if (argc != 2) {
    std::fprintf(stderr, "Uso: anotar_arranque FIFO\n");
    return 2;
  }
  // Non-blocking: with no reader (the bench gone) the program ends instead of waiting forever.
  const int fd = ::open(argv[1], O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 1;
  char linea[32];
  const int n = std::snprintf(linea, sizeof linea, "%lld\n",
                              static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
  // One write under PIPE_BUF: lines of programs started together never mix.
  const bool escrito = ::write(fd, linea, static_cast<size_t>(n)) == n;
  ::close(fd);
  return escrito ? 0 : 1;
}
