#include "main/textos_linux.h"

#include <gtest/gtest.h>

#include "ajustes/teclas_guardadas.h"
#include "app/banco_vistas.h"
#include "app/vistas/editor_atajo.h"
#include "platform/teclado.h"

namespace tramola {
namespace {

// What names a Mac: none of it may reach a window on Linux.
constexpr const char* kTextosDeMac[] = {
    "macOS",
    "Finder",
    "Dock",
    "Mission Control",
    "Exposé",
    "⌘",
    "⌥",
    "⌃",
    "Safari",
    "AirDrop",
    "Ajustes del Sistema",
    "Ítems de inicio",
    "/Applications",
    "Option",
    "Command",
    "fn apretada",  // the Mac's fn flag: a Linux program never sees the Fn key
};

void sinTextosDeMac(const std::vector<std::string>& textos, const std::string& donde) {
  for (const auto& t : textos) {
    for (const char* mac : kTextosDeMac) {
      EXPECT_EQ(t.find(mac), std::string::npos) << donde << ": \"" << t << "\" dice " << mac;
    }
  }
}

// The settings window, the permission window and the shortcut editor as the Linux application
// builds them, every optional row shown: nothing in them speaks of a Mac.
TEST(TextosLinuxTest, LasVentanasDeLinuxNoHablanDeUnaMac) {
  BancoVistas b;
  auto& a = b.ajustes;
  a.brillo.fijar(true);
  a.canciones.fijar(true);
  a.atajosVentanas.fijar(true);
  a.atajosVentanasTeclas.fijar(modificadoresParaGuardar(kAlt));  // the orange warning too
  a.command2Arroba.fijar(true);
  a.copiarUltimaDescarga.fijar(true);
  a.tapaCerradaDespierta.fijar(true);
  b.tapa.actualizar();  // the helper is missing on the simulated desktop
  b.guardarAtajo(KEY_P, kCtrl | kAlt, "⌃⌥P", "~/Proyectos");

  FacilidadesVistas f = b.facilidades();
  f.textos = textosLinux("1.4.2");
  f.textos.ayudanteFalta = [] {
    return indicacionAyudante({.grupoExiste = true, .usuario = "ana"});
  };
  f.alcance = [](std::string_view clave) { return alcanceLinux(TipoSesion::x11, clave); };
  f.permiso.orden = [] { return std::string("sudo usermod -aG input ana"); };

  for (bool concedido : {false, true}) {
    b.concedido = concedido;
    VistaAjustes v(f);
    auto d = v.describir();
    sinTextosDeMac(vista::textosVisibles(d), concedido ? "ajustes, con permiso" : "ajustes");
    VistaPermiso p(f.permiso, f.textos);
    sinTextosDeMac(vista::textosVisibles(p.describir()), "permiso");
    EXPECT_EQ(p.describir().etiqueta, "Permiso para leer el touchpad");

    // The editor, with the warnings a Super combination and a taken one give.
    v.seccionAtajos().agregar();
    ASSERT_NE(v.hoja(), nullptr);
    for (auto [tecla, mods] : {std::pair{KEY_E, kSuper}, std::pair{KEY_2, kSuper},
                               std::pair{KEY_P, kCtrl | kAlt}, std::pair{KEY_A, kMayus}}) {
      v.hoja()->empezarGrabacion();
      b.e.monitorTeclas.pulsar(TeclaPulsada{tecla, mods, ""});
      sinTextosDeMac(vista::textosVisibles(v.hoja()->describir()), "editor");
    }
    v.hoja()->agregarApp();
    ASSERT_TRUE(b.e.panel.ultimoPedidoApp);
    EXPECT_EQ(b.e.panel.ultimoPedidoApp->carpetaInicial, "/usr/share/applications");
    v.hoja()->cancelar();
  }
}

// Where a Mac row says ⌃⌥P, Linux says Ctrl+Alt+P; the stored label keeps the Mac form.
TEST(TextosLinuxTest, LasCombinacionesSeEscribenComoEnLinux) {
  struct Caso {
    Modificadores mods;
    const char* guardada;
    const char* linux;
  };
  const Caso casos[] = {
      {kCtrl | kAlt, "⌃⌥D", "Ctrl+Alt+D"},
      {kSuper, "⌘E", "Super+E"},
      {kMayus | kSuper, "⇧⌘T", "Shift+Super+T"},
      {kCtrl | kAlt | kMayus | kSuper | kFn, "fn⌃⌥⇧⌘↩", "Ctrl+Alt+Shift+Super+Fn+Intro"},
      {kAlt, "⌥⌫", "Alt+Retroceso"},
      {kCtrl, "⌃Espacio", "Ctrl+Espacio"},
      {kAlt, "⌥Tecla 10", "Alt+Tecla 10"},
  };
  Textos t = textosLinux("");
  EXPECT_EQ(t.copiado, "Copiado: pegalo con Ctrl+V");
  for (const auto& c : casos) {
    EXPECT_EQ(etiquetaVisible(t, c.mods, c.guardada), c.linux) << c.guardada;
    EXPECT_EQ(etiquetaVisible(Textos{}, c.mods, c.guardada), c.guardada);
  }
}

TEST(TextosLinuxTest, SoloSeOfreceLoQueActua) {
  for (const char* clave : {"botonVerdeInvertido", "finderEnterAbre", "finderBorrarAtras"}) {
    EXPECT_EQ(alcanceLinux(TipoSesion::x11, clave), Alcance::oculto()) << clave;
  }
  for (const char* clave : {"gestoClickMedio", "teclasF", "atajosArchivos", "copiarUltimaDescarga",
                            "toqueCommandDock", "bloqMayusSinDemora"}) {
    EXPECT_EQ(alcanceLinux(TipoSesion::x11, clave), Alcance::actua()) << clave;
  }
  // What keeps the desktop from showing the overview, on the two rows that open it, and only on
  // them: the lone Super's asks for the launcher, three fingers for either view.
  struct Caso {
    const char* nombre;
    Impedimento lanzador, vistaGeneral, ventanasApp;
    Alcance super, tresDedos;
  };
  const auto ninguno = Impedimento::ninguno, sinVista = Impedimento::sinVista;
  const Caso casos[] = {
      {"todo actúa", ninguno, ninguno, ninguno, Alcance::actua(), Alcance::actua()},
      {"sin vista de ventanas", sinVista, sinVista, sinVista,
       Alcance::explicado(kLineaSinVistaGeneral), Alcance::explicado(kLineaSinVistaGeneral)},
      {"solo la de la app, puesta a mano", sinVista, sinVista, ninguno,
       Alcance::explicado(kLineaSinVistaGeneral), Alcance::actua()},
      {"GNOME abre la suya con Super", Impedimento::delEscritorio, ninguno, ninguno,
       Alcance::explicado(kLineaSuperGnome), Alcance::actua()},
      {"KDE abre su lanzador con Super", Impedimento::teclaDelEscritorio, ninguno, ninguno,
       Alcance::explicado(kLineaSuperKde), Alcance::actua()},
  };
  for (const auto& c : casos) {
    int preguntas = 0;
    auto impedimento = [&](Intencion i) {
      ++preguntas;
      return i == Intencion::lanzador       ? c.lanzador
             : i == Intencion::vistaGeneral ? c.vistaGeneral
                                            : c.ventanasApp;
    };
    EXPECT_EQ(alcanceLinux(TipoSesion::x11, "toqueCommandDock", impedimento), c.super) << c.nombre;
    EXPECT_EQ(alcanceLinux(TipoSesion::x11, "gestoMissionControl", impedimento), c.tresDedos)
        << c.nombre;
    const int porLasDos = preguntas;
    EXPECT_EQ(alcanceLinux(TipoSesion::x11, "gestoClickMedio", impedimento), Alcance::actua());
    EXPECT_EQ(preguntas, porLasDos) << c.nombre;
  }
  EXPECT_NE(std::string(kLineaSuperKde).find("lanzador"), std::string::npos);
  // In a Wayland session the features that read other programs' keys act through the input
  // service; without it they say what mends it; with it they act (what the desktop offers them
  // is alcanceEnWayland's, tested below).
  const char* delTeclado[] = {
      "teclasF",           "f5RecargaNavegador", "atajosArchivos",       "atajosVentanas",
      "command2Arroba",    "escCierraCarteles",  "copiarUltimaDescarga", "toqueCommandDock",
      "bloqMayusSinDemora"};
  const TecladoLinux sinServicio{false, "falta el servicio"};
  for (const char* clave : delTeclado) {
    EXPECT_EQ(alcanceLinux(TipoSesion::wayland, clave, {}, sinServicio),
              Alcance::explicado("falta el servicio"))
        << clave;
    EXPECT_EQ(alcanceLinux(TipoSesion::wayland, clave, {}, {true, ""}), Alcance::actua()) << clave;
    // On X11 the keys act through the grabs where the service does not answer.
    EXPECT_EQ(alcanceLinux(TipoSesion::x11, clave, {}, sinServicio), Alcance::actua()) << clave;
  }
  // What mends the service, from the group database.
  EXPECT_NE(lineaSinServicio(false, false, false, "ana").find("sudo apt install"),
            std::string::npos);
  EXPECT_NE(lineaSinServicio(true, false, true, "ana").find("volvé a entrar"), std::string::npos);
  EXPECT_NE(lineaSinServicio(true, false, false, "ana").find("sudo usermod -aG tramola ana"),
            std::string::npos);
  EXPECT_NE(lineaSinServicio(true, true, true, "ana")
                .find("sudo systemctl enable --now tramola-entrada.socket"),
            std::string::npos);
  for (const char* clave : {"gestoClickMedio", "gestoVolumen", "gestoMissionControl"}) {
    EXPECT_EQ(alcanceLinux(TipoSesion::wayland, clave), Alcance::actua()) << clave;
  }
  EXPECT_EQ(alcanceLinux(TipoSesion::wayland, "botonVerdeInvertido"), Alcance::oculto());

  BancoVistas b;
  FacilidadesVistas f = b.facilidades();
  f.alcance = [](std::string_view clave) { return alcanceLinux(TipoSesion::x11, clave); };
  VistaAjustes v(f);
  auto trackpad = v.pestanaTrackpad();
  EXPECT_EQ(vista::buscar(trackpad, "botonVerde"), nullptr);
  EXPECT_EQ(vista::buscar(trackpad, "ventanasTrackpad"), nullptr);  // nothing left in it
  EXPECT_EQ(vista::buscar(v.pestanaTeclado(), "finderEnter/nota"), nullptr);

  // A feature that acts in part keeps its rows enabled, the note under the first.
  f.alcance = [](std::string_view clave) {
    return clave == "atajosVentanas" ? Alcance::conReparo("En parte.") : Alcance::actua();
  };
  {
    VistaAjustes u(f);
    auto teclado = u.pestanaTeclado();
    const auto* fila = vista::buscar(teclado, "atajosVentanas");
    ASSERT_NE(fila, nullptr);
    EXPECT_TRUE(fila->habilitado);
    const auto* nota = vista::buscar(teclado, "atajosVentanas/porque");
    ASSERT_NE(nota, nullptr);
    EXPECT_EQ(nota->etiqueta, "En parte.");
  }

  // A feature that cannot act yet stays in sight, disabled, with the reason under it.
  f.alcance = [](std::string_view clave) {
    return clave == "atajosVentanas" ? Alcance::explicado("Por ahora actúa solo en X11.")
                                     : Alcance::actua();
  };
  VistaAjustes w(f);
  auto teclado = w.pestanaTeclado();
  const auto* fila = vista::buscar(teclado, "atajosVentanas");
  ASSERT_NE(fila, nullptr);
  EXPECT_FALSE(fila->habilitado);
  const auto* porque = vista::buscar(teclado, "atajosVentanas/porque");
  ASSERT_NE(porque, nullptr);
  EXPECT_EQ(porque->etiqueta, "Por ahora actúa solo en X11.");
}

// On a Wayland desktop each keyboard feature's row says what the desktop keeps from it: the
// window keys need the front window and its verbs, Esc and F5 the front window, Ctrl+Alt+D the
// clipboard; the file shortcuts act without the front application, with a line for their
// exceptions. A row that does not act anyway keeps its own line.
TEST(TextosLinuxTest, EnWaylandCadaFilaDiceLoQueElEscritorioNoDa) {
  const std::string frente = "GNOME: la extensión de Tramola está apagada", ventanas = "sin mover",
                    portapapeles = "sin portapapeles";
  const OfertaWayland todo{}, sinFrente{frente, std::nullopt, std::nullopt},
      sinVentanas{std::nullopt, ventanas, std::nullopt},
      sinPortapapeles{std::nullopt, std::nullopt, portapapeles};
  const auto actua = Alcance::actua();
  const auto sinExcepciones = Alcance::conReparo(kPrefijoSinExcepciones + frente);
  struct Caso {
    const char* clave;
    Alcance conTodo, sinFrente, sinVentanas, sinPortapapeles;
  };
  const Caso casos[] = {
      {"atajosVentanas", actua, Alcance::explicado(frente), Alcance::explicado(ventanas), actua},
      {"escCierraCarteles", actua, Alcance::explicado(frente), actua, actua},
      {"f5RecargaNavegador", actua, Alcance::explicado(frente), actua, actua},
      {"atajosArchivos", actua, sinExcepciones, actua, actua},
      {"copiarUltimaDescarga", actua, actua, actua, Alcance::explicado(portapapeles)},
      {"teclasF", actua, actua, actua, actua},  // applications open through GIO
      {"command2Arroba", actua, actua, actua, actua},
      {"gestoClickMedio", actua, actua, actua, actua},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.clave);
    EXPECT_EQ(alcanceEnWayland(actua, c.clave, todo), c.conTodo);
    EXPECT_EQ(alcanceEnWayland(actua, c.clave, sinFrente), c.sinFrente);
    EXPECT_EQ(alcanceEnWayland(actua, c.clave, sinVentanas), c.sinVentanas);
    EXPECT_EQ(alcanceEnWayland(actua, c.clave, sinPortapapeles), c.sinPortapapeles);
    // Keys that cannot be read at all (no input service) say so first; a Mac's row stays hidden.
    const auto sinServicio = Alcance::explicado("falta el servicio");
    EXPECT_EQ(alcanceEnWayland(sinServicio, c.clave, sinFrente), sinServicio);
    EXPECT_EQ(alcanceEnWayland(Alcance::oculto(), c.clave, sinFrente), Alcance::oculto());
  }

  // In the window: a row the desktop keeps is disabled with the line; the file shortcuts stay on
  // with theirs.
  BancoVistas b;
  FacilidadesVistas f = b.facilidades();
  f.alcance = [&](std::string_view clave) {
    return alcanceEnWayland(Alcance::actua(), clave, sinFrente);
  };
  VistaAjustes v(f);
  auto teclado = v.pestanaTeclado();
  const auto* esc = vista::buscar(teclado, "escCierraCarteles/porque");
  ASSERT_NE(esc, nullptr);
  EXPECT_EQ(esc->etiqueta, frente);
  EXPECT_FALSE(vista::buscar(teclado, "esc")->habilitado);
  const auto* excepciones = vista::buscar(teclado, "atajosArchivos/porque");
  ASSERT_NE(excepciones, nullptr);
  EXPECT_EQ(excepciones->etiqueta, kPrefijoSinExcepciones + frente);
  // The shortcuts' own rows stay on.
  for (const auto& n : vista::buscar(teclado, "atajos")->hijos) {
    EXPECT_TRUE(n.habilitado) << n.id;
  }
}

// What the captions claim of Linux is what Linux does.
TEST(TextosLinuxTest, LasLeyendasDicenLoQueHaceLinux) {
  const Textos t = textosLinux("");
  // The overview is three fingers up, in the "Tres dedos" section.
  EXPECT_NE(t.notaDock.find("tres dedos hacia arriba"), std::string::npos) << t.notaDock;
  // The newest file is the newest by its birth: a file taken out of a .zip is new and counts
  // (ListadoPosixTest.UnArchivoSacadoDeUnZipCuentaYUnoMovidoNo).
  EXPECT_NE(t.notaDescarga.find("uno sacado de un .zip es nuevo y sí cuenta"), std::string::npos)
      << t.notaDescarga;
}

TEST(TextosLinuxTest, ElPanelDelTouchpadDeCadaEscritorio) {
  struct Caso {
    const char* escritorios;
    std::optional<std::vector<std::string>> orden;
  };
  const Caso casos[] = {
      {"GNOME", std::vector<std::string>{"gnome-control-center", "mouse"}},
      {"ubuntu:GNOME", std::vector<std::string>{"gnome-control-center", "mouse"}},
      {"KDE", std::vector<std::string>{"systemsettings", "kcm_touchpad"}},
      {"XFCE", std::vector<std::string>{"xfce4-mouse-settings"}},
      {"X-Cinnamon", std::vector<std::string>{"cinnamon-settings", "mouse"}},
      {"MATE", std::vector<std::string>{"mate-mouse-properties"}},
      {"LXQt", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ordenAjustesTouchpad(c.escritorios), c.orden) << c.escritorios;
}

TEST(TextosLinuxTest, LaSeccionDeLaTapaDiceQueFaltaYLaOrden) {
  struct Caso {
    const char* nombre;
    LecturaAyudante lectura;
    const char* orden;  // nullptr: nothing is missing
    const char* linea;  // what registering the helper logs after "no se pudo registrar…: "
  };
  const Caso casos[] = {
      {"sin el paquete",
       {},
       "make deb && sudo apt install ./tramola_*.deb",
       "el ayudante no está instalado: viene en el paquete de Tramola. Armalo e instalalo desde la "
       "carpeta del código: make deb && sudo apt install ./tramola_*.deb"},
      {"fuera del grupo",
       {.grupoExiste = true, .usuario = "ana"},
       "sudo usermod -aG tramola ana",
       "el paquete instaló el ayudante y su grupo tramola, pero tu usuario no está en el grupo. "
       "Agregalo y volvé a iniciar la sesión: sudo usermod -aG tramola ana"},
      {"en el grupo desde la próxima sesión",
       {.grupoExiste = true, .usuarioEnGrupo = true, .usuario = "ana"},
       "",
       "ya estás en el grupo tramola, pero esta sesión empezó antes: cerrá la sesión y volvé a "
       "entrar."},
      {"el socket no escucha",
       {.grupoExiste = true, .procesoEnGrupo = true, .usuarioEnGrupo = true, .usuario = "ana"},
       "sudo systemctl enable --now tramola-zevadizi.socket",
       "el paquete instaló el ayudante, pero su socket no escucha. Prendelo: sudo systemctl "
       "enable --now tramola-zevadizi.socket"},
      {"todo en orden",
       {.responde = true, .grupoExiste = true, .procesoEnGrupo = true, .usuario = "ana"},
       nullptr,
       nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto i = indicacionAyudante(c.lectura);
    ASSERT_EQ(i.has_value(), c.orden != nullptr);
    EXPECT_EQ(lineaAyudante(c.lectura),
              c.linea ? std::optional<std::string>(c.linea) : std::nullopt);
    if (!i) continue;
    EXPECT_EQ(i->orden, c.orden);
    sinTextosDeMac({i->texto}, c.nombre);
  }

  // In the section: the line and the command with its button, never the login items.
  BancoVistas b;
  b.ajustes.tapaCerradaDespierta.fijar(true);
  b.tapa.actualizar();
  FacilidadesVistas f = b.facilidades();
  std::string copiado;
  f.copiarTexto = [&](const std::string& t) { copiado = t; };
  f.textos = textosLinux("");
  f.textos.ayudanteFalta = [] {
    return indicacionAyudante({.grupoExiste = true, .usuario = "ana"});
  };
  auto filas = filasTapaCerrada(f);
  auto seccion = vista::seccion("tapa", "Tapa cerrada", std::move(filas));
  EXPECT_EQ(vista::buscar(seccion, "tapa/items"), nullptr);
  EXPECT_EQ(vista::buscar(seccion, "tapa/orden/texto")->etiqueta, "sudo usermod -aG tramola ana");
  vista::buscar(seccion, "tapa/orden/copiar")->alPulsar();
  EXPECT_EQ(copiado, "sudo usermod -aG tramola ana");
}

}  // namespace
}  // namespace tramola
