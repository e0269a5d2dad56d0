// Plays the application for tramola-entrada in the real-kernel tests: says hola, asks for F3
// (swallowed), F4 (passed) and Super+2 (swallowed, typing AltGr+Q in its place), turns Caps Lock
// on press on, and answers each request at once. Writes every message it gets as a line on the
// standard output: "pedido TECLA MODIFICADORES", "vencido", "estado TECLADOS PANICO",
// "registro ...". Ends when the service closes the connection. With --teclas-tras-usr1 it says
// hola and asks for nothing until SIGUSR1 (an application that only posts, then one with keys).
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "entrada/protocolo_entrada.h"

namespace pe = tramola::protocolo_entrada;

namespace {
volatile sig_atomic_t senal = 0;
}

int main(int argc, char** argv) {
  const bool tardio = argc == 3 && std::string(argv[2]) == "--teclas-tras-usr1";
  if ((argc != 2 && !tardio) || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "Uso: cliente_entrada SOCKET [--teclas-tras-usr1]\n");
    return 2;
  }
  if (tardio) {
    struct sigaction a = {};
    a.sa_handler = [](int) { senal = 1; };
    ::sigaction(SIGUSR1, &a, nullptr);  // no SA_RESTART: poll() returns
  }
  std::string error;
  const int fd = pe::conectar(argv[1], error);
  if (fd < 0) {
    std::fprintf(stderr, "cliente_entrada: %s\n", error.c_str());
    return 1;
  }
  pe::Canal canal(fd);
  const std::vector<pe::Combinacion> teclas = {{KEY_F3, 0}, {KEY_F4, 0}, {KEY_2, tramola::kSuper}};
  canal.enviar(pe::hola());
  auto pedir = [&] {
    canal.enviar(pe::fijarTeclas(1, teclas));
    canal.enviar(pe::bloqMayus(true));
  };
  if (!tardio) pedir();
  while (true) {
    if (senal) {
      senal = 0;
      pedir();
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) continue;
    while (true) {
      bool cerrado = false;
      auto datos = canal.recibir(cerrado);
      if (cerrado) return 0;
      if (!datos) break;
      auto m = pe::leer(*datos, error);
      if (!m) {
        std::printf("malo %s\n", error.c_str());
        continue;
      }
      switch (m->tipo) {
        case pe::Tipo::pedido: {
          const auto& q = m->pedido;
          std::printf("pedido %u %u%s\n", q.tecla, q.modificadores, q.repeticion ? " r" : "");
          if (q.repeticion) break;
          if (q.tecla == KEY_2) {
            canal.enviar(pe::escribir(std::vector<pe::Combinacion>{{KEY_Q, pe::kAltGr}}));
          }
          canal.enviar(pe::veredicto(q.id, q.tecla != KEY_F4));
          break;
        }
        case pe::Tipo::vencido:
          std::printf("vencido\n");
          break;
        case pe::Tipo::estado:
          std::printf("estado %u %d\n", m->estado.teclados, m->estado.panico ? 1 : 0);
          break;
        case pe::Tipo::registro:
          std::printf("registro %s\n", m->texto.c_str());
          break;
        default:
          break;
      }
      std::fflush(stdout);
    }
  }
}
