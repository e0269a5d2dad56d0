/*
 * Checks the two text forms exchanged with the lid helper: the status line it reports and the
 * request it is sent. Writers and readers are tested against each other, so a value has to survive
 * being written and read back, while one literal status line fixes the order and spelling of the
 * pairs. The readers are strict: a text that is off by a single space gives std::nullopt, not a
 * partly filled value.
 */
#include "lid/protocolo_zevadizi.h"

#include <gtest/gtest.h>

#include <limits>

namespace tramola {
namespace {

TEST(LineaEstado, SeEscribeEnSuOrdenYSeLeeIgual) {
  LineaEstado l{.activo = true,
                .accion = AccionTapa::despierta,
                .tapaCerrada = true,
                .enchufada = false,
                .bateria = 80,
                .sinUso = 12,
                .sistema = 10,
                .otraApp = false,
                .bateriaMin = 15,
                .enchufeMin = 60,
                .corte = 20};
  // Spelled out by hand, so that a change made to the writer and the reader alike still fails
  // here.
  const std::string texto =
      "activo=true accion=despierta tapa=cerrada enchufada=false bateria=80 sinUso=12 "
      "sistema=10 otraApp=false bateriaMin=15 enchufeMin=60 corte=20";
  EXPECT_EQ(textoLineaEstado(l), texto);
  EXPECT_EQ(leerLineaEstado(texto), l);

  // With no accion set the writer puts a dash. The 22 characters compared are 12 for activo=false,
  // 8 for accion=- and two spaces.
  LineaEstado sinAccion;
  EXPECT_EQ(textoLineaEstado(sinAccion).substr(0, 22), "activo=false accion=- ");
  EXPECT_EQ(leerLineaEstado(textoLineaEstado(sinAccion)), sinAccion);

  // A helper that cannot change the system's sleep says so after the eleven pairs.
  l.controlaReposo = false;
  // The pair is written only for false: the same l gave texto without it above, and the reader
  // took its absence back as an equal value.
  EXPECT_EQ(textoLineaEstado(l), texto + " controlaReposo=false");
  EXPECT_EQ(leerLineaEstado(texto + " controlaReposo=false"), l);
}

TEST(LineaEstado, LoQueNoEsUnaLineaEstadoNoSeLee) {
  // The reader accepts this line, so in the cases built on it the added text is the sole reason
  // for refusal.
  const std::string buena = textoLineaEstado({});
  const std::string casos[] = {
      "",
      buena + " ",
      " " + buena,
      buena + "\n",
      "activo=false  accion=- tapa=abierta enchufada=true bateria=100 sinUso=0 sistema=0 "
      "otraApp=false bateriaMin=0 enchufeMin=0 corte=0",
      // Pairs out of order, an unknown word, a number written another way.
      "accion=- activo=false tapa=abierta enchufada=true bateria=100 sinUso=0 sistema=0 "
      "otraApp=false bateriaMin=0 enchufeMin=0 corte=0",
      "activo=false accion=quizas tapa=abierta enchufada=true bateria=100 sinUso=0 sistema=0 "
      "otraApp=false bateriaMin=0 enchufeMin=0 corte=0",
      "activo=false accion=- tapa=abierta enchufada=true bateria=+100 sinUso=0 sistema=0 "
      "otraApp=false bateriaMin=0 enchufeMin=0 corte=0",
      "activo=false accion=- tapa=abierta enchufada=true bateria=100 sinUso=0 sistema=0 "
      "otraApp=false bateriaMin=0 enchufeMin=0",
      // The twelfth pair only as the helper writes it: last, once, and only false.
      buena + " controlaReposo=true",
      buena + " controlaReposo=false controlaReposo=false",
      buena + " controlaReposo=",
      "controlaReposo=false " + buena,
  };
  for (const auto& c : casos) EXPECT_EQ(leerLineaEstado(c), std::nullopt) << c;
}

TEST(PedidoZevadizi, SeLeeEstrictamente) {
  using T = PedidoZevadizi::Tipo;
  EXPECT_EQ(leerPedido("estado"), PedidoZevadizi{});
  EXPECT_EQ(leerPedido("configurar 1 15 60 20"), (PedidoZevadizi{T::configurar, true, 15, 60, 20}));
  // The reader checks form, not range: -3 and 150 come through as written.
  EXPECT_EQ(leerPedido("configurar 0 -3 0 150"),
            (PedidoZevadizi{T::configurar, false, -3, 0, 150}));
  // Both ends of std::int64_t fit. One more, 9223372036854775808, is among the refused texts
  // below, so a reader that wraps or clamps fails.
  EXPECT_EQ(leerPedido("configurar 1 9223372036854775807 -9223372036854775808 0"),
            (PedidoZevadizi{T::configurar, true, std::numeric_limits<std::int64_t>::max(),
                            std::numeric_limits<std::int64_t>::min(), 0}));
  const std::string malos[] = {
      "",
      "estado ",
      "Estado",
      "configurar 1 15 60",
      "configurar 1 15 60 20 7",
      "configurar  1 15 60 20",
      "configurar 1 15 60 20 ",
      "configurar 2 15 60 20",
      "configurar true 15 60 20",
      "configurar 1 15.5 60 20",
      "configurar 1 0x10 60 20",
      "configurar 1 9223372036854775808 60 20",
      "configurar 1 - 60 20",
      "configurar 1 15 60 20\r",
      "configurar\t1 15 60 20",
      "configurar 1 " + std::string(250, '1') + " 60 20",
  };
  for (const auto& m : malos) EXPECT_EQ(leerPedido(m), std::nullopt) << m;
  for (const auto& p : {PedidoZevadizi{}, PedidoZevadizi{T::configurar, false, -1, 2, 3}}) {
    EXPECT_EQ(leerPedido(textoPedido(p)), p);
  }
}

}  // namespace
}  // namespace tramola
