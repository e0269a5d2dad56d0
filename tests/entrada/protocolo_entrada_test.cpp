/*
 * Writes each kind of message to bytes and reads it back, then feeds the reader damaged bytes that
 * it must refuse with a reason. The damaged ones are mostly built by patching a valid message at
 * fixed offsets, so these tests depend on the byte layout and must change with it. The last tests
 * pass messages through a real socket pair and try connections that cannot succeed.
 */
#include "entrada/protocolo_entrada.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <limits>

namespace tramola::protocolo_entrada {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A failed read is recorded and a default Mensaje returned, so the test goes on; ASSERT_TRUE would
// not compile in a function that returns a value.
Mensaje leido(const Bytes& b) {
  std::string error;
  auto m = leer(b, error);
  EXPECT_TRUE(m) << error;
  return m.value_or(Mensaje{});
}

TEST(ProtocoloEntrada, CadaMensajeSeLeeComoSeEscribio) {
  // The last entry takes the highest key code together with all the base modifiers, the upper edge
  // of what the reader must accept.
  const std::vector<Combinacion> teclas = {
      {KEY_2, kSuper}, {KEY_F5, 0}, {KEY_D, kCtrl | kAlt}, {KEY_MAX, kModificadoresBase}};
  // BTN_MIDDLE is 274, which does not fit in one byte, so a code cut to eight bits would show
  // here.
  const std::vector<Pulso> pulsos = {{KEY_PLAYPAUSE, 1}, {KEY_PLAYPAUSE, 0}, {BTN_MIDDLE, 1}};
  const Pedido p{.id = 7,
                 .generacion = 3,
                 .tecla = KEY_2,
                 .modificadores = kSuper,
                 .tiempo = 1234.5,
                 .dispositivo = 2,
                 .repeticion = true};

  Mensaje m = leido(hola());
  EXPECT_EQ(m.tipo, Tipo::hola);
  EXPECT_EQ(m.numero, kVersion);

  m = leido(fijarTeclas(9, teclas));
  EXPECT_EQ(m.tipo, Tipo::fijarTeclas);
  EXPECT_EQ(m.numero, 9u);
  EXPECT_EQ(m.combinaciones, teclas);

  m = leido(veredicto(42, true));
  EXPECT_EQ(m.tipo, Tipo::veredicto);
  EXPECT_EQ(m.numero, 42u);
  EXPECT_TRUE(m.si);

  m = leido(emitir(pulsos));
  EXPECT_EQ(m.tipo, Tipo::emitir);
  EXPECT_EQ(m.pulsos, pulsos);

  m = leido(escribir(teclas));
  EXPECT_EQ(m.tipo, Tipo::escribir);
  EXPECT_EQ(m.combinaciones, teclas);
  // AltGr is typed, never matched.
  const std::vector<Combinacion> arroba = {{KEY_Q, kAltGr}};
  EXPECT_EQ(leido(escribir(arroba)).combinaciones, arroba);
  std::string error;
  // The writer does not complain about AltGr here; the refusal comes from leer.
  EXPECT_FALSE(leer(fijarTeclas(1, arroba), error));

  m = leido(bloqMayus(true));
  EXPECT_EQ(m.tipo, Tipo::bloqMayus);
  EXPECT_TRUE(m.si);

  m = leido(opciones(0.25));
  EXPECT_EQ(m.tipo, Tipo::opciones);
  EXPECT_DOUBLE_EQ(m.plazo, 0.25);

  m = leido(pedido(p));
  EXPECT_EQ(m.tipo, Tipo::pedido);
  EXPECT_EQ(m.pedido, p);

  m = leido(vencido(7));
  EXPECT_EQ(m.tipo, Tipo::vencido);
  EXPECT_EQ(m.numero, 7u);

  m = leido(oido({KEY_LEFTMETA, true, kSuper}));
  EXPECT_EQ(m.tipo, Tipo::oido);
  EXPECT_EQ(m.oido, (Oido{KEY_LEFTMETA, true, kSuper}));

  m = leido(registro("teclado agarrado"));
  EXPECT_EQ(m.tipo, Tipo::registro);
  EXPECT_EQ(m.texto, "teclado agarrado");

  m = leido(estado({2, true}));
  EXPECT_EQ(m.tipo, Tipo::estado);
  EXPECT_EQ(m.estado, (Estado{2, true}));

  // Empty lists are messages too.
  EXPECT_TRUE(leido(fijarTeclas(1, {})).combinaciones.empty());
}

// The writers cut what is past a cap, so that what they write is always read.
TEST(ProtocoloEntrada, LosEscritoresCortanLoQuePasaDelMaximo) {
  // Ten items past the cap: the message must still be readable and hold exactly the cap.
  const std::vector<Combinacion> muchas(kMaxTeclas + 10, {KEY_A, 0});
  EXPECT_EQ(leido(fijarTeclas(1, muchas)).combinaciones.size(), kMaxTeclas);
  const std::vector<Pulso> muchos(kMaxPulsos + 10, {KEY_A, 1});
  EXPECT_EQ(leido(emitir(muchos)).pulsos.size(), kMaxPulsos);
  EXPECT_EQ(leido(registro(std::string(kMaxTexto + 5, 'x'))).texto.size(), kMaxTexto);
}

// Overwrites bytes in place on its own copy, so the same valid message can serve several cases.
// The length stays the same, and desde plus the new bytes must fit inside b.
Bytes con(Bytes b, std::size_t desde, std::initializer_list<std::uint8_t> nuevos) {
  std::copy(nuevos.begin(), nuevos.end(), b.begin() + static_cast<std::ptrdiff_t>(desde));
  return b;
}

// A message of type `t` whose list (or text) says `n` items, followed by `relleno` zero bytes.
Bytes cuentaDe(Tipo t, std::uint32_t n, std::size_t relleno) {
  // One type byte plus eight of generation put the count of fijarTeclas at 9; in the other types
  // used here it follows the type, at 1.
  const std::size_t inicio = t == Tipo::fijarTeclas ? 9 : 1;  // after the generation
  Bytes b(inicio + 4 + relleno, 0);
  b[0] = static_cast<std::uint8_t>(t);
  // The count is written as given, without regard to relleno, which lets a message announce 3
  // items and carry too few bytes for them.
  std::memcpy(b.data() + inicio, &n, sizeof n);
  return b;
}

// Needs at least one byte, since pop_back on an empty vector is undefined.
Bytes sinElUltimo(Bytes b) {
  b.pop_back();
  return b;
}

TEST(ProtocoloEntrada, LoQueNoEsUnMensajeNoSeLee) {
  // Layout the patches rely on: type at 0, generation at 1 to 8, count at 9 to 12, then the first
  // key at 13 and 14, low byte first, and its modifiers at 15.
  const Bytes f = fijarTeclas(1, std::vector<Combinacion>{{KEY_A, kCtrl}});
  // With no generation, the count is at 1 to 4, the key at 5 and 6 and the value at 7.
  const Bytes e = emitir(std::vector<Pulso>{{KEY_A, 1}});
  // NaN compares false with everything, so a plain "less than zero" check would let it through.
  const Bytes nan = opciones(std::numeric_limits<double>::quiet_NaN());
  struct Caso {
    const char* que;
    Bytes datos;
  } casos[] = {
      {"vacío", {}},
      {"tipo desconocido", {200}},
      {"tipo cero", {0}},
      {"hola cortado", sinElUltimo(hola())},
      {"hola con un byte de más",
       con(veredicto(1, false), 0, {static_cast<std::uint8_t>(Tipo::hola)})},
      {"veredicto con bandera 2", con(veredicto(1, true), 9, {2})},
      {"fijarTeclas cortado", sinElUltimo(f)},
      // Key 0x300 is past KEY_MAX; bit 64 is no modifier; AltGr is typed, never matched.
      {"tecla fuera de rango", con(f, 13, {0x00, 0x03})},
      {"modificador desconocido", con(f, 15, {64})},
      {"AltGr en las teclas de interés", con(f, 15, {32})},
      {"cuenta que pasa del máximo", cuentaDe(Tipo::fijarTeclas, kMaxTeclas + 1, 0)},
      {"cuenta mayor que lo que llega", cuentaDe(Tipo::fijarTeclas, 3, 12)},
      {"cuenta enorme sin datos", cuentaDe(Tipo::emitir, 0xffffffffu, 0)},
      {"pulso con valor 2", con(e, 7, {2})},
      {"emitir cortado", sinElUltimo(e)},
      {"plazo NaN", nan},
      {"plazo negativo", opciones(-0.1)},
      {"registro más largo que el máximo", cuentaDe(Tipo::registro, kMaxTexto + 1, kMaxTexto + 1)},
      {"mensaje más largo que el máximo", Bytes(kTamanoMaximo + 1, 1)},
  };
  for (const auto& c : casos) {
    // Declared inside the loop so that the reason left by one case cannot satisfy the check of the
    // next.
    std::string error;
    EXPECT_FALSE(leer(c.datos, error)) << c.que;
    EXPECT_FALSE(error.empty()) << c.que;
  }
}

// SOCK_SEQPACKET keeps message boundaries, so two sends must come out as two separate messages, in
// order.
TEST(ProtocoloEntrada, ElCanalGuardaLosLimitesYDiceCuandoElOtroSeFue) {
  int par[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, par), 0);
  Canal a(par[0]), b(par[1]);
  ASSERT_TRUE(a.enviar(hola()));
  ASSERT_TRUE(a.enviar(veredicto(3, false)));
  bool cerrado = false;
  auto m1 = b.recibir(cerrado);
  ASSERT_TRUE(m1);
  EXPECT_EQ(Bytes(m1->begin(), m1->end()), hola());
  auto m2 = b.recibir(cerrado);
  ASSERT_TRUE(m2);
  EXPECT_EQ(Bytes(m2->begin(), m2->end()), veredicto(3, false));
  // With both messages taken, recibir must return at once with nothing, and an empty queue must
  // not be reported as a closed peer.
  EXPECT_FALSE(b.recibir(cerrado));
  EXPECT_FALSE(cerrado);
  // One too long arrives longer than the maximum, for leer to refuse.
  ASSERT_EQ(::send(par[0], Bytes(kTamanoMaximo + 100, 1).data(), kTamanoMaximo + 100, 0),
            static_cast<ssize_t>(kTamanoMaximo + 100));
  // This socket type discards what does not fit in the receive buffer, so a message cut to exactly
  // the maximum would pass the length check.
  auto largo = b.recibir(cerrado);
  ASSERT_TRUE(largo);
  std::string error;
  EXPECT_FALSE(leer(*largo, error));
  ::close(par[0]);
  // Nothing is left queued at this point, so the closed end is what recibir finds.
  EXPECT_FALSE(b.recibir(cerrado));
  EXPECT_TRUE(cerrado);
  ::close(par[1]);
}

TEST(ProtocoloEntrada, ConectarDiceQueFalloYPorQue) {
  std::string error;
  EXPECT_EQ(conectar("/nonexistent/entrada.sock", error), -1);
  EXPECT_NE(error.find("/nonexistent/entrada.sock"), std::string::npos);
  // 200 characters do not fit in the path field of a Unix socket address, 108 bytes on Linux.
  EXPECT_EQ(conectar(std::string(200, 'x'), error), -1);
}

}  // namespace
}  // namespace tramola::protocolo_entrada
