/*
 * Checks that Mac key codes, media key types and modifier flags translate to kernel key codes and
 * Modificadores and back without loss. The tables are first checked row by row for duplicates,
 * then against literal pairs, and last over whole numeric ranges, so numbers outside the tables
 * are covered as well.
 */
#include "teclado_mac/teclado_mac.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <set>

namespace tramola::mac {
namespace {

TEST(TecladoMacTest, NingunCodigoDosVecesYCadaFilaVuelve) {
  std::set<std::int64_t> macs;
  std::set<std::int32_t> teclas;
  for (const auto& t : tablaTeclasMac()) {
    // insert().second is false for a repeated value. Two rows sharing a code or a key would leave
    // one direction of the lookup unable to return both.
    EXPECT_TRUE(macs.insert(t.mac).second) << "código " << t.mac;
    EXPECT_TRUE(teclas.insert(t.tecla).second) << "tecla " << t.tecla;
    EXPECT_EQ(teclaDeMac(t.mac), t.tecla) << "código " << t.mac;
    EXPECT_EQ(macDeTecla(t.tecla), t.mac) << "tecla " << t.tecla;
  }
  // A media key is never also a key code: the transcript tells them apart by the code alone.
  std::set<std::uint32_t> tipos;
  for (const auto& m : tablaMultimediaMac()) {
    EXPECT_TRUE(tipos.insert(m.tipo).second) << "tipo " << m.tipo;
    // Needs teclas already filled by the loop above, so the key table has to be walked first.
    EXPECT_FALSE(teclas.contains(m.tecla)) << "tecla " << m.tecla;
    EXPECT_EQ(teclaDeMultimedia(m.tipo), m.tecla);
    EXPECT_EQ(multimediaDeTecla(m.tecla), m.tipo);
  }
}

TEST(TecladoMacTest, LasTeclasQueNombranLasReglas) {
  struct Caso {
    const char* nombre;
    std::int64_t mac;
    std::int32_t tecla;
  };
  // Literal pairs, because a round trip alone would not notice two swapped rows: if 36 and 76
  // traded KEY_ENTER and KEY_KPENTER, both would still come back as they were.
  for (const auto& c : {Caso{"D", 2, KEY_D},
                        Caso{"2", 19, KEY_2},
                        Caso{"Retorno", 36, KEY_ENTER},
                        Caso{"Borrar", 51, KEY_BACKSPACE},
                        Caso{"Esc", 53, KEY_ESC},
                        Caso{"⌘ derecho", 54, KEY_RIGHTMETA},
                        Caso{"⌘", 55, KEY_LEFTMETA},
                        Caso{"fn", 63, KEY_FN},
                        Caso{"F17, la primera de las teclas de función", 64, KEY_F17},
                        Caso{"Intro del teclado numérico", 76, KEY_KPENTER},
                        Caso{"F5", 96, KEY_F5},
                        Caso{"F3", 99, KEY_F3},
                        Caso{"F12", 111, KEY_F12},
                        Caso{"F1", 122, KEY_F1},
                        Caso{"←", 123, KEY_LEFT},
                        Caso{"↑", 126, KEY_UP},
                        Caso{"vista de ventanas", 160, KEY_SCALE},
                        Caso{"lanzador", 131, KEY_ALL_APPLICATIONS},
                        Caso{"búsqueda", 177, KEY_SEARCH},
                        Caso{"dictado", 176, KEY_DICTATE},
                        Caso{"no molestar", 178, 0x24f}}) {
    EXPECT_EQ(teclaDeMac(c.mac), c.tecla) << c.nombre;
  }
  struct CasoMultimedia {
    const char* nombre;
    std::uint32_t tipo;
    std::int32_t tecla;
  };
  // Media types are numbered apart from key codes: 2 is brightness up here but the D key above, so
  // each kind of number needs its own function.
  for (const auto& c :
       {CasoMultimedia{"volumen +", 0, KEY_VOLUMEUP},
        CasoMultimedia{"volumen -", 1, KEY_VOLUMEDOWN},
        CasoMultimedia{"brillo +", 2, KEY_BRIGHTNESSUP},
        CasoMultimedia{"brillo -", 3, KEY_BRIGHTNESSDOWN}, CasoMultimedia{"silencio", 7, KEY_MUTE},
        CasoMultimedia{"pausa", 16, KEY_PLAYPAUSE}, CasoMultimedia{"siguiente", 17, KEY_NEXTSONG},
        CasoMultimedia{"anterior", 18, KEY_PREVIOUSSONG}}) {
    EXPECT_EQ(teclaDeMultimedia(c.tipo), c.tecla) << c.nombre;
  }
}

TEST(TecladoMacTest, TodoCodigoVuelveComoEra) {
  // Every virtual key code a scenario can give, and every key the kernel names.
  for (std::int64_t c = 0; c <= 0xFFFF; ++c) {
    // Codes with no table row must also get a key that is not negative and leads back to the same
    // code, which means no two codes may share a key. ASSERT stops at the first failure instead of
    // printing thousands.
    const std::int32_t t = teclaDeMac(c);
    ASSERT_GE(t, 0) << "código " << c;
    ASSERT_EQ(macDeTecla(t), c) << "código " << c;
  }
  // The opposite direction, from 0 to KEY_MAX: a key with no Mac counterpart, or one that is a
  // media key, still needs a Mac number that returns to it.
  for (std::int32_t t = 0; t <= KEY_MAX; ++t) ASSERT_EQ(teclaDeMac(macDeTecla(t)), t) << t;
  for (std::uint32_t tipo = 0; tipo <= 0xFFFF; ++tipo) {
    ASSERT_EQ(multimediaDeTecla(teclaDeMultimedia(tipo)), tipo) << "tipo " << tipo;
  }
  // The Mac's own volume key codes are no media keys: those come as media key types.
  for (std::int64_t c : {72, 73, 74}) EXPECT_FALSE(multimediaDeTecla(teclaDeMac(c))) << c;
  // A negative number passes through unchanged in both directions.
  EXPECT_EQ(teclaDeMac(-1), -1);
  EXPECT_EQ(macDeTecla(-1), -1);
}

TEST(TecladoMacTest, BanderasYModificadores) {
  struct Caso {
    const char* nombre;
    std::uint64_t banderas;
    Modificadores modificadores;
  };
  // Combined rows are the OR of the single ones: 0x40000 | 0x80000 gives 0xC0000, and adding
  // 0x20000 and 0x100000 gives 0x1E0000.
  for (const auto& c :
       {Caso{"⇧", 0x20000, kMayus}, Caso{"⌃", 0x40000, kCtrl}, Caso{"⌥ es Alt", 0x80000, kAlt},
        Caso{"⌘ es Super", 0x100000, kSuper}, Caso{"fn", 0x800000, kFn},
        Caso{"⌃⌥", 0xC0000, kCtrl | kAlt}, Caso{"los cuatro", 0x1E0000, kModificadoresBase},
        Caso{"los cuatro y fn", 0x9E0000, kModificadoresConFn}}) {
    EXPECT_EQ(modificadoresDeBanderas(c.banderas), c.modificadores) << c.nombre;
    EXPECT_EQ(banderasDeModificadores(c.modificadores), c.banderas) << c.nombre;
  }
  // Counts through every value, 0 included, so a gap among the modifier bits would fail here: no
  // flag would carry the unused bit back.
  for (Modificadores m = 0; m <= kModificadoresConFn; ++m) {
    EXPECT_EQ(modificadoresDeBanderas(banderasDeModificadores(m)), m);
  }
  // Caps Lock, the numeric keypad and the device's own bits have no modifier.
  EXPECT_EQ(modificadoresDeBanderas(0x10000 | 0x200000 | 0x100 | 0xC0000), kCtrl | kAlt);
}

}  // namespace
}  // namespace tramola::mac
