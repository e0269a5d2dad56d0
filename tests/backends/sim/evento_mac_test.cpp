/*
 * Checks the translation between the events of a Mac, as scenarios give them, and the program's
 * own Evento: eventoDeMac on the way in, eventoMac on the way out, and eventoMacAJson for the
 * written form. A round trip through the first two must give back the same event. The last tests
 * cover the event mask of a tap and the time that the simulated desktop's stream puts on what
 * passes through it.
 */
#include "backends/sim/evento_mac.h"

#include <gtest/gtest.h>

#include "backends/sim/escritorio.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola::sim {
namespace {

namespace te = tipo_evento;

EventoMac teclaMac(std::uint32_t tipo, std::int64_t codigo, std::uint64_t banderas) {
  EventoMac m;
  m.tipo = tipo;
  m.codigoTecla = codigo;
  m.banderas = banderas;
  return m;
}

// Builds a media key event. data1 carries the key from bit 16 up, its state in bits 8 to 15 (0x0A
// down, 0x0B up) and the repeat in bit 0: 0x100A01 is key 0x10, down, repeated. The flags repeat
// the state byte, so 0x100A00 gives 0x0A00.
EventoMac auxiliar(std::int64_t data1, std::int16_t subtipo = mac::kSubtipoTeclasAuxiliares) {
  EventoMac m;
  m.tipo = mac::kTipoDefinidoPorSistema;
  m.subtipo = subtipo;
  m.data1 = data1;
  m.data2 = -1;
  m.banderas = static_cast<std::uint64_t>(data1 & 0xFF00);
  return m;
}

// A scenario's events as the taps get them: keys by the kernel's codes, media keys as keys.
TEST(EventoMacTest, LoQueDaUnEscenarioEntraEnLosTerminosDelPrograma) {
  struct Caso {
    const char* nombre;
    EventoMac mac;
    std::uint32_t tipo;
    std::int32_t tecla;
    Modificadores modificadores;
    bool repeticion;
  };
  // 0xC0000 joins control (0x40000) and option (0x80000). The numeric keypad bit, 0x200000, has no
  // modifier of its own and is dropped, while 0x800000 becomes kFn. The state byte in a media
  // key's flags must not be read as modifiers either.
  const Caso casos[] = {
      {"⌃⌥←", teclaMac(te::kTeclaAbajo, 123, 0xC0000), te::kTeclaAbajo, KEY_LEFT, kCtrl | kAlt,
       false},
      {"↑ con el fn y el teclado numérico que el sistema le pone",
       teclaMac(te::kTeclaAbajo, 126, 0xC0000 | 0x800000 | 0x200000), te::kTeclaAbajo, KEY_UP,
       kCtrl | kAlt | kFn, false},
      {"⌘ que baja", teclaMac(te::kModificadores, 55, 0x100000), te::kModificadores, KEY_LEFTMETA,
       kSuper, false},
      {"play/pausa", auxiliar(0x100A00), te::kTeclaAbajo, KEY_PLAYPAUSE, 0, false},
      {"play/pausa soltada", auxiliar(0x100B00), te::kTeclaArriba, KEY_PLAYPAUSE, 0, false},
      {"play/pausa repetida", auxiliar(0x100A01), te::kTeclaAbajo, KEY_PLAYPAUSE, 0, true},
      {"sólo cuentan los 32 bits bajos", auxiliar(0x7'0010'0A00), te::kTeclaAbajo, KEY_PLAYPAUSE, 0,
       false},
      {"otro subtipo no es una tecla", auxiliar(0x100A00, 7), mac::kTipoDefinidoPorSistema, 0, 0,
       false},
  };
  for (const auto& c : casos) {
    const Evento e = eventoDeMac(c.mac);
    EXPECT_EQ(e.tipo, c.tipo) << c.nombre;
    EXPECT_EQ(e.tecla, c.tecla) << c.nombre;
    EXPECT_EQ(e.modificadores, c.modificadores) << c.nombre;
    EXPECT_EQ(e.autorepeticion, c.repeticion) << c.nombre;
  }
}

// What Tramola posts, written back in the transcript's form; and whatever a scenario gave comes
// back as it was.
TEST(EventoMacTest, LoQuePublicaTramolaSeEscribeComoLoDaUnaMac) {
  Evento arroba;
  arroba.tipo = te::kTeclaAbajo;
  arroba.tecla = KEY_A;
  arroba.texto = std::u16string(1, u'@');
  arroba.datosUsuario = kMarcaPropia;
  // "marcada" comes from comparing the event's user data with the mark passed in.
  EXPECT_EQ(eventoMacAJson(eventoMac(arroba), kMarcaPropia).dump(),
            R"({"banderas":0,"codigo":0,"marcada":true,"texto":"@","tipo":10})");
  Evento dock = arroba;
  dock.tecla = KEY_F3;
  dock.modificadores = kCtrl | kFn;
  dock.texto.clear();
  dock.tipo = te::kTeclaArriba;
  // 8650752 is 0x840000, that is fn (0x800000) plus control (0x40000). With the text cleared its
  // field is left out, and "arriba" appears because the key goes up.
  EXPECT_EQ(eventoMacAJson(eventoMac(dock), kMarcaPropia).dump(),
            R"({"arriba":true,"banderas":8650752,"codigo":99,"marcada":true,"tipo":11})");
  Evento volumen;
  volumen.tipo = te::kTeclaAbajo;
  volumen.tecla = KEY_VOLUMEUP;
  // A media key leaves as type 14 although it was posted as a key press: 2560 is 0x0A00, key 0 in
  // the down state.
  EXPECT_EQ(eventoMacAJson(eventoMac(volumen), 0).dump(),
            R"({"banderas":2560,"data1":2560,"data2":-1,"marcada":false,"subtipo":8,"tipo":14})");

  for (const auto& m :
       {teclaMac(te::kTeclaAbajo, 131, 0x100000), teclaMac(te::kTeclaArriba, 178, 0),
        teclaMac(te::kModificadores, 63, 0x800000), teclaMac(te::kTeclaAbajo, 72, 0),
        teclaMac(te::kTeclaAbajo, 0xFFFF, 0x1E0000), auxiliar(0x100A00), auxiliar(0x630B00),
        auxiliar(0x170A01)}) {
    // Whole events are compared, so the way in may not lose a key code, a flag bit or the repeat
    // bit, even for a code such as 0xFFFF.
    EXPECT_EQ(eventoMac(eventoDeMac(m)), m) << eventoMacAJson(m, 0).dump();
  }
}

TEST(EventoMacTest, LaMascaraDeUnTapQueRecibeTeclasIncluyeLasMultimedia) {
  // Bit 10, key down, is set, so bit 14 (0x4000), the type under which media keys arrive, is
  // added. The second mask has bit 12 but neither 10 nor 11, and stays as it is.
  EXPECT_EQ(mascaraMac(0xE0400406), 0xE0404406u);
  EXPECT_EQ(mascaraMac(0x0240100A), 0x0240100Au);
}

// The stream stamps each event with its moment, unless it brings its own.
TEST(EventoMacTest, CadaEventoEntraConSuTiempo) {
  Escritorio e;
  e.avanzar(2.5);
  e.eventos.inyectar(teclaMac(te::kTeclaAbajo, 0, 0));
  Evento propio;
  propio.tipo = te::kTeclaAbajo;
  propio.tiempo = 1.25;
  e.eventos.publicar(propio, UbicacionTap::hid);
  // Only what was posted is recorded here; the event injected just before does not count.
  ASSERT_EQ(e.eventos.publicados().size(), 1u);
  EXPECT_EQ(e.eventos.publicados()[0].tiempo, 1.25);
  std::vector<double> tiempos;
  auto tap = e.eventos.crearTap(UbicacionTap::sesion, OpcionTap::soloEscucha,
                                bitDeTipo(te::kTeclaAbajo), [&](std::uint32_t, const Evento& ev) {
                                  tiempos.push_back(ev.tiempo);
                                  return Veredicto::pasar;
                                });
  e.eventos.inyectar(teclaMac(te::kTeclaAbajo, 0, 0));
  Evento sinTiempo;
  sinTiempo.tipo = te::kTeclaAbajo;
  e.eventos.publicar(sinTiempo, UbicacionTap::hid);
  // The tap was created after the first two events, so it sees only the last two. Nothing moves
  // the clock after avanzar, which is why both carry exactly 2.5.
  EXPECT_EQ(tiempos, (std::vector<double>{2.5, 2.5}));
}

}  // namespace
}  // namespace tramola::sim
