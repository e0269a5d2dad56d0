#include "platform/manija.h"

#include <gtest/gtest.h>

#include "platform/ventanas.h"

namespace tramola {
namespace {

// A platform object that counts its references and says when the last one went.
class Contado final : public ObjetoContado {
 public:
  void retener() noexcept override { ++cuenta; }
  void liberar() noexcept override {
    --cuenta;
    if (cuenta == 0) liberado = true;
  }
  int cuenta = 1;
  bool liberado = false;
};

// The live-reference counts of the simulated desktop prove that actions release what they got:
// they only hold if every copy, move and assignment of a handle keeps the count exact.
TEST(Manija, CadaCopiaRetieneYCadaManijaQueTerminaLibera) {
  Contado a, b;
  {
    Ventana v = Ventana::adoptar(&a);
    Ventana copia = v;
    EXPECT_EQ(a.cuenta, 2);
    Ventana movida = std::move(copia);
    EXPECT_FALSE(copia);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(a.cuenta, 2);
    Ventana& misma = movida;
    movida = misma;  // itself: neither retained nor released for good
    EXPECT_EQ(a.cuenta, 2);
    movida = Ventana::adoptar(&b);  // the old object loses one reference, the new one is adopted
    EXPECT_EQ(a.cuenta, 1);
    EXPECT_EQ(b.cuenta, 1);
    v = Ventana{};
    EXPECT_TRUE(a.liberado);
    EXPECT_EQ(movida.objeto(), &b);
  }
  EXPECT_TRUE(b.liberado);
}

}  // namespace
}  // namespace tramola
