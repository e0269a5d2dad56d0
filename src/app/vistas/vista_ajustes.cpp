#include "app/vistas/vista_ajustes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "app/aplicacion.h"

namespace tramola {

using namespace vista;

namespace {

constexpr const char* kAjustesTrackpad =
    "x-apple.systempreferences:com.apple.Trackpad-Settings.extension";
constexpr std::int64_t kSoloOpcion = 524288;

// A toggle that shows a property and writes it when switched.
template <class P>
Nodo toggle(std::string id, std::string etiqueta, P& propiedad) {
  return interruptor(
      std::move(id), std::move(etiqueta), propiedad.valor(),
      [&propiedad](bool v) { propiedad.fijar(v); }, std::string(propiedad.clave()));
}

template <class P>
Nodo selectorDe(std::string id, std::string etiqueta, P& propiedad, std::vector<Opcion> opciones) {
  Nodo n{.tipo = Tipo::selector, .id = std::move(id), .etiqueta = std::move(etiqueta)};
  n.entero = static_cast<std::int64_t>(propiedad.valor());
  n.opciones = std::move(opciones);
  n.clave = std::string(propiedad.clave());
  return n;
}

// The keyboard features that read the keys meant for other programs, which X11 lets a program do
// and a Wayland compositor does not: whole sections, or single switches of "Otros" (with the
// folder of ⌃⌥D). Caps Lock's delay is not among them: it is no key of another program's.
constexpr std::string_view kTecladoX11[] = {
    "teclasF", "atajos",   "ventanasTeclado", "dock",        "arroba",
    "esc",     "descarga", "carpeta",         "finderEnter", "finderBorrar"};

void deshabilitar(Nodo& n) {
  n.habilitado = false;
  for (auto& h : n.hijos) deshabilitar(h);
}

// Each feature that needs X11 cannot be switched, and says so in one line: a section in its first
// row, a switch in the row after it.
void marcarSoloX11(std::vector<Nodo>& nodos) {
  for (std::size_t i = 0; i < nodos.size(); ++i) {
    Nodo& n = nodos[i];
    const bool necesitaX11 =
        std::find(std::begin(kTecladoX11), std::end(kTecladoX11), n.id) != std::end(kTecladoX11);
    if (!necesitaX11) {
      if (n.tipo == Tipo::seccion) marcarSoloX11(n.hijos);
      continue;
    }
    Nodo linea = texto(n.id + "/soloX11", kLineaSoloX11, Estilo::leyenda, Color::naranja);
    if (n.tipo == Tipo::seccion) {
      for (auto& h : n.hijos) deshabilitar(h);
      n.hijos.insert(n.hijos.begin(), std::move(linea));
    } else {
      deshabilitar(n);
      if (n.id == "carpeta") continue;  // ⌃⌥D's line is said once, under its switch
      nodos.insert(nodos.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(linea));
      ++i;
    }
  }
}

// N of "Hoy: el N % derecho del trackpad.", with a stored value out of any sensible range shown
// as the nearest integer that fits.
std::int64_t porcentajeZona(double zona) {
  double n = std::trunc(zona * 100);
  if (std::isnan(n)) return 0;
  if (n >= 1e9) return 1'000'000'000;
  if (n <= -1e9) return -1'000'000'000;
  return static_cast<std::int64_t>(n);
}

std::string minutos(std::int64_t m) {
  if (m == 0) return "Sin límite";
  if (m > 59) return std::to_string(m / 60) + " h";
  return std::to_string(m) + " min";
}

}  // namespace

const std::vector<Opcion>& opcionesTeclasVentanas() {
  static const std::vector<Opcion> kOpciones{
      {"⌃ ⌥  Control + Option", 786432},  {"⌥  Option", 524288},
      {"⌥ ⌘  Option + Command", 1572864}, {"⌃ ⌘  Control + Command", 1310720},
      {"⇧ ⌥  Shift + Option", 655360},
  };
  return kOpciones;
}

std::string nombreApp(const FacilidadesVistas& f, const std::string& bundleId) {
  auto ruta = f.espacio.rutaDeApp(bundleId);
  if (!ruta) return bundleId;
  auto app = f.catalogo.app(*ruta);
  std::string nombre = app && !app->nombre.empty() ? app->nombre : f.archivos.nombreVisible(*ruta);
  for (auto p = nombre.find(".app"); p != std::string::npos; p = nombre.find(".app", p)) {
    nombre.erase(p, 4);
  }
  return nombre;
}

std::optional<std::string> iconoApp(const FacilidadesVistas& f, const std::string& bundleId) {
  auto ruta = f.espacio.rutaDeApp(bundleId);
  if (!ruta) return std::nullopt;
  if (auto icono = f.espacio.iconoDeArchivo(*ruta)) return icono;
  auto app = f.catalogo.app(*ruta);
  return app ? app->icono : std::nullopt;
}

std::optional<std::string> identificadorDeApp(const FacilidadesVistas& f, const std::string& ruta) {
  auto app = f.catalogo.app(ruta);
  if (!app || app->bundleId.empty()) return std::nullopt;
  return app->bundleId;
}

std::vector<Nodo> filasTapaCerrada(FacilidadesVistas& f) {
  auto& a = f.ajustes;
  auto& tapa = f.tapa;
  std::vector<Nodo> filas;
  filas.push_back(interruptor(
      "tapa/activa", "Seguir despierta con la tapa cerrada", a.tapaCerradaDespierta.valor(),
      [&a, &tapa](bool v) {
        a.tapaCerradaDespierta.fijar(v);
        tapa.actualizar();
      },
      std::string(a.tapaCerradaDespierta.clave())));
  if (a.tapaCerradaDespierta.valor()) {
    auto elegir = [&tapa](PropiedadAjuste<std::int64_t>& p) {
      return [&p, &tapa](std::int64_t v) {
        p.fijar(v);
        tapa.actualizar();
      };
    };
    std::vector<Opcion> bateria;
    for (std::int64_t m : {5, 10, 15, 30, 60}) bateria.push_back({std::to_string(m) + " min", m});
    bateria.push_back({"Sin límite", 0});
    std::vector<Opcion> enchufada;
    for (std::int64_t m : {15, 30, 60, 120, 240}) enchufada.push_back({minutos(m), m});
    enchufada.push_back({"Sin límite", 0});
    std::vector<Opcion> minima;
    for (std::int64_t p : {10, 20, 30}) minima.push_back({std::to_string(p) + " %", p});
    minima.push_back({"Sin corte", 0});

    Nodo n = selectorDe("tapa/bateria", "Con batería, se duerme a los", a.tapaMinutosBateria,
                        std::move(bateria));
    n.alCambiarEntero = elegir(a.tapaMinutosBateria);
    filas.push_back(std::move(n));
    n = selectorDe("tapa/enchufada", "Enchufada, se duerme a los", a.tapaMinutosEnchufada,
                   std::move(enchufada));
    n.alCambiarEntero = elegir(a.tapaMinutosEnchufada);
    filas.push_back(std::move(n));
    n = selectorDe("tapa/minima", "Con batería baja, dormir al", a.tapaBateriaMinima,
                   std::move(minima));
    n.alCambiarEntero = elegir(a.tapaBateriaMinima);
    filas.push_back(std::move(n));

    using Caso = TapaCerrada::EstadoZevadizi::Caso;
    const auto& e = tapa.estado();
    std::string linea;
    switch (e.caso) {
      case Caso::falta:
        linea = e.texto;
        break;
      case Caso::listo:
        linea = "Activo.";
        break;
      case Caso::instalando:
        linea = "Instalando el ayudante…";
        break;
      case Caso::apagado:
        linea = "Apagado: al cerrar la tapa se duerme, como siempre.";
        break;
    }
    filas.push_back(leyenda("tapa/estado", linea));
    if (e.caso == Caso::falta) {
      filas.push_back(boton("tapa/items", "Abrir Ítems de inicio",
                            [&z = f.zevadizi] { z.abrirItemsDeInicio(); }));
    }
  }
  filas.push_back(leyenda("tapa/nota",
                          "Con la tapa abierta se duerme como siempre. El tiempo cuenta desde que "
                          "se cierra la tapa sin usarla. Usa un ayudante con permiso de "
                          "administrador (se instala una vez)."));
  return filas;
}

VistaAjustes::VistaAjustes(FacilidadesVistas f)
    : f_(std::move(f)), atajos_(f_, [this] { cambio(); }) {
  observados_.push_back(f_.ajustes.suscribir([this] { cambio(); }));
  observados_.push_back(f_.atajos.suscribir([this] { cambio(); }));
  observados_.push_back(f_.tapa.suscribir([this] { cambio(); }));
  if (f_.permiso.suscribir) observados_.push_back(f_.permiso.suscribir([this] { cambio(); }));
  if (f_.actualizaciones.suscribir) {
    observados_.push_back(f_.actualizaciones.suscribir([this] { cambio(); }));
  }
}

Nodo VistaAjustes::describir() {
  return ventana("Tramola", kAnchoVentanaAjustes, kAltoVentanaAjustes,
                 {pestanaTrackpad(), pestanaTeclado(), pestanaGeneral()});
}

Nodo VistaAjustes::pestanaTrackpad() {
  auto& a = f_.ajustes;
  std::vector<Nodo> tres;
  tres.push_back(toggle("clickMedio", "Toque: click del botón del medio", a.clickMedio));
  tres.push_back(
      toggle("missionControl", "Arriba / abajo: Mission Control / App Exposé", a.missionControl));
  tres.push_back(toggle("brillo", "Arriba / abajo en el borde derecho: brillo", a.brillo));
  if (a.brillo.valor()) {
    Nodo d{.tipo = Tipo::deslizador, .id = "zonaBrillo"};
    d.real = a.zonaBrillo.valor();
    d.minimo = 0.1;
    d.maximo = 0.4;
    d.paso = 0.05;
    d.etiquetaMinimo = "10 %";
    d.etiquetaMaximo = "40 %";
    d.ancho = 200;
    d.clave = std::string(a.zonaBrillo.clave());
    d.alCambiarReal = [&a](double v) { a.zonaBrillo.fijar(v); };
    tres.push_back(fila("zonaBrillo/fila", "Ancho de la zona de brillo", {std::move(d)}));
    tres.push_back(leyenda("zonaBrillo/hoy",
                           "Hoy: el " + std::to_string(porcentajeZona(a.zonaBrillo.valor())) +
                               " % derecho del trackpad."));
  }

  std::vector<Nodo> cuatro;
  cuatro.push_back(toggle("pausa", "Toque: pausa / reproduce", a.pausa));
  cuatro.push_back(toggle("volumen", "Arriba / abajo: volumen", a.volumen));
  cuatro.push_back(toggle("canciones", "A los costados: cambiar de canción", a.canciones));
  if (a.canciones.valor()) {
    Nodo r{.tipo = Tipo::selector, .id = "direccion", .etiqueta = "Dirección"};
    r.radio = true;
    r.entero = a.cancionesIzquierdaSiguiente.valor() ? 1 : 0;
    r.opciones = {{"Hacia la izquierda: siguiente", 1}, {"Hacia la derecha: siguiente", 0}};
    r.clave = std::string(a.cancionesIzquierdaSiguiente.clave());
    r.alCambiarEntero = [&a](std::int64_t v) { a.cancionesIzquierdaSiguiente.fijar(v != 0); };
    cuatro.push_back(std::move(r));
  }

  std::vector<Nodo> ventanas;
  ventanas.push_back(toggle("botonVerde", "Botón verde al revés", a.botonVerdeInvertido));
  ventanas.push_back(leyenda("botonVerde/nota",
                             "Click: la ventana ocupa toda la pantalla en el escritorio actual "
                             "(otro click la devuelve a su tamaño). Con ⌥ Option: pantalla "
                             "completa en un escritorio nuevo."));

  std::vector<Nodo> sistema;
  sistema.push_back(leyenda("sistema/nota",
                            "Para que estos gestos no choquen con los de macOS, en Ajustes del "
                            "Sistema › Trackpad › Más gestos dejá Mission Control y Exposé "
                            "desactivados y Cambiar de espacio con 3 dedos."));
  sistema.push_back(boton("sistema/abrir", "Abrir ajustes del trackpad",
                          [&e = f_.espacio] { e.abrirUrl(kAjustesTrackpad); }));

  return pestana("trackpad", "Trackpad", "hand.draw",
                 {seccion("tres", "Tres dedos", std::move(tres)),
                  seccion("cuatro", "Cuatro dedos", std::move(cuatro)),
                  seccion("ventanasTrackpad", "Ventanas", std::move(ventanas)),
                  seccion("sistema", "", std::move(sistema))});
}

Nodo VistaAjustes::describir(const FilaTeclaF& fila) {
  auto n = fila.numero;
  auto id = "f" + std::to_string(n);
  Nodo nombre = texto(id + "/tecla", "F" + std::to_string(n), Estilo::monoespaciado);
  nombre.ancho = 36;
  std::vector<Nodo> hijos;
  hijos.push_back(std::move(nombre));
  auto asignada = fila.ajustes.teclasF().find(n);
  if (asignada != fila.ajustes.teclasF().end()) {
    const auto& bundle = asignada->second.bundleId;
    if (auto i = iconoApp(f_, bundle)) hijos.push_back(icono(id + "/icono", *i, 20));
    hijos.push_back(texto(id + "/app", nombreApp(f_, bundle)));
    hijos.push_back(espacio());
    hijos.push_back(boton(id + "/cambiar", "Cambiar…", [this, n] { elegirAppTeclaF(n); }));
    hijos.push_back(botonSimbolo(id + "/borrar", "xmark.circle",
                                 [&a = fila.ajustes, n] { a.asignarTeclaF(n, std::nullopt); }));
  } else {
    hijos.push_back(texto(id + "/app", "Sin asignar", Estilo::secundario));
    hijos.push_back(espacio());
    hijos.push_back(boton(id + "/elegir", "Elegir app…", [this, n] { elegirAppTeclaF(n); }));
  }
  return hilera(id, std::move(hijos));
}

void VistaAjustes::elegirAppTeclaF(std::int64_t numero) {
  auto ruta = f_.panel.elegirApp(PedidoApp{.titulo = "Elegí la app para F" + std::to_string(numero),
                                           .carpetaInicial = "/Applications"});
  if (!ruta) return;
  if (auto id = identificadorDeApp(f_, *ruta)) f_.ajustes.asignarTeclaF(numero, *id);
}

Nodo VistaAjustes::pestanaTeclado() {
  auto& a = f_.ajustes;
  std::vector<Nodo> teclasF;
  for (std::int64_t n = 1; n <= 12; ++n) teclasF.push_back(describir(FilaTeclaF{n, a}));
  teclasF.push_back(leyenda("teclasF/fn",
                            "Con fn apretada, la tecla llega a la app de adelante como una F "
                            "normal."));
  teclasF.push_back(
      toggle("f5Recarga", "F5 recarga la página en el navegador", a.f5RecargaNavegador));
  teclasF.push_back(leyenda("f5Recarga/nota",
                            "Con Chrome, Safari u otro navegador adelante, F5 recarga como en "
                            "Windows. En el resto de las apps hace lo que tenga asignado."));

  std::vector<Nodo> ventanas;
  ventanas.push_back(
      toggle("atajosVentanas", "Acomodar ventanas con las flechas", a.atajosVentanas));
  if (a.atajosVentanas.valor()) {
    Nodo s = selectorDe("atajosVentanasTeclas", "Junto con", a.atajosVentanasTeclas,
                        opcionesTeclasVentanas());
    s.alCambiarEntero = [&a](std::int64_t v) { a.atajosVentanasTeclas.fijar(v); };
    ventanas.push_back(std::move(s));
    ventanas.push_back(leyenda("atajosVentanas/nota",
                               "← o →: pantalla dividida, y macOS te deja elegir la ventana de la "
                               "otra mitad. ↑: ocupa toda la pantalla (otra vez, vuelve a su "
                               "tamaño). ↓: minimiza."));
    if (a.atajosVentanasTeclas.valor() == kSoloOpcion) {
      ventanas.push_back(texto("atajosVentanas/opcion",
                               "Con ⌥ solo, ⌥← y ⌥→ dejan de saltar de a una palabra mientras "
                               "escribís.",
                               Estilo::leyenda, Color::naranja));
    }
  }

  std::vector<Nodo> otros;
  otros.push_back(toggle("dock", "Toque simple de ⌘: mostrar el Dock", a.toqueCommandDock));
  otros.push_back(
      leyenda("dock/nota", "Sirve con el Dock en \"Ocultar y mostrar automáticamente\"."));
  otros.push_back(toggle("arroba", "⌘ 2 escribe @", a.command2Arroba));
  otros.push_back(interruptor(
      "bloqMayus", "Bloq Mayús sin demora", a.bloqMayusSinDemora.valor(),
      [&a, ajustar = f_.ajustarBloqMayus](bool v) {
        a.bloqMayusSinDemora.fijar(v);
        ajustar();
      },
      std::string(a.bloqMayusSinDemora.clave())));
  otros.push_back(leyenda("bloqMayus/nota",
                          "macOS espera un instante antes de prender Bloq Mayús para que no se "
                          "active al rozarla. Así responde al toque."));
  otros.push_back(toggle("esc", "Esc cierra los carteles", a.escCierraCarteles));
  otros.push_back(leyenda("esc/nota",
                          "En los avisos que no le hacen caso a Esc (como \"se cerró "
                          "inesperadamente\"), Esc aprieta Ignorar, Cancelar o Ahora no. Nunca "
                          "aprieta otro botón."));
  otros.push_back(
      toggle("descarga", "⌃⌥D copia el último archivo descargado", a.copiarUltimaDescarga));
  otros.push_back(leyenda(
      "descarga/nota",
      "Copia el último archivo descargado en la carpeta (el archivo, no la ruta) para pegarlo con "
      "⌘V en un chat, un mail o una carpeta. Los archivos movidos, recibidos por AirDrop o sacados "
      "de un .zip conservan su fecha y no cuentan como el último. Si usás Rectangle o Magnet, ⌃⌥D "
      "es su \"primer tercio\": apagalo acá."));
  auto url = a.urlCarpetaDescarga();
  Nodo carpeta = texto("carpeta/nombre", url ? f_.archivos.nombreVisible(url->ruta) : "");
  if (url) carpeta.ayuda = url->ruta;
  Nodo filaCarpeta = fila("carpeta", "Carpeta",
                          {std::move(carpeta), boton("carpeta/elegir", "Elegir…",
                                                     [&a] { a.elegirCarpetaDescarga(); })});
  filaCarpeta.habilitado = a.copiarUltimaDescarga.valor();
  otros.push_back(std::move(filaCarpeta));
  otros.push_back(toggle("finderEnter", "Enter abre en el Finder", a.finderEnterAbre));
  otros.push_back(leyenda("finderEnter/nota", "⌥ Option + Enter cambia el nombre."));
  otros.push_back(toggle("finderBorrar", "⌫ vuelve atrás en el Finder", a.finderBorrarAtras));
  otros.push_back(leyenda("finderBorrar/nota",
                          "Mientras escribís un nombre o buscás, Enter y ⌫ hacen lo de siempre. "
                          "⌘⌫ sigue mandando a la Papelera."));

  std::vector<Nodo> secciones{seccion("teclasF", "Teclas F: abrir una app", std::move(teclasF)),
                              atajos_.describir(),
                              seccion("ventanasTeclado", "Ventanas", std::move(ventanas)),
                              seccion("otros", "Otros", std::move(otros))};
  if (f_.tecladoSoloX11) marcarSoloX11(secciones);
  return pestana("teclado", "Teclado", "keyboard", std::move(secciones));
}

Nodo VistaAjustes::pestanaGeneral() {
  auto& a = f_.ajustes;
  std::vector<Nodo> permiso;
  if (f_.permiso.concedido()) {
    permiso.push_back(
        fila("permiso/fila", "Accesibilidad",
             {simbolo("permiso/simbolo", "checkmark.circle.fill", Color::verde),
              texto("permiso/concedido", "Concedido", Estilo::cuerpo, Color::verde)}));
  } else {
    permiso.push_back(
        fila("permiso/fila", "Accesibilidad",
             {boton("permiso/pedir", "Dar permiso…", [p = f_.permiso.pedirPermiso] { p(); })}));
  }
  permiso.push_back(
      leyenda("permiso/nota", "Sin este permiso no se pueden simular clicks ni teclas."));

  std::vector<Nodo> arranque;
  arranque.push_back(interruptor("arranque/activo", "Arrancar al iniciar sesión",
                                 a.arrancaAlIniciarSesion(),
                                 [&a](bool v) { a.cambiarArranque(v); }));

  std::vector<Nodo> actualizaciones;
  const auto& u = f_.actualizaciones;
  if (u.hayControlador()) {
    actualizaciones.push_back(interruptor("actualizaciones/auto",
                                          "Buscar actualizaciones automáticamente",
                                          u.buscaAutomaticamente(), u.fijarBuscaAutomaticamente));
    actualizaciones.push_back(
        boton("actualizaciones/buscar", "Buscar ahora", [b = u.buscarActualizaciones] { b(); }));
  } else {
    actualizaciones.push_back(leyenda("actualizaciones/desarrollo",
                                      "Esta copia es de desarrollo: no busca actualizaciones."));
  }

  std::vector<Nodo> estado;
  estado.push_back(fila("trackpads", "Trackpads detectados",
                        {texto("trackpads/cantidad", std::to_string(f_.cantidadTrackpads()))}));
  estado.push_back(fila("version", "Versión", {texto("version/texto", f_.version)}));

  return pestana("general", "General", "gearshape",
                 {seccion("permiso", "Permiso", std::move(permiso)),
                  seccion("tapa", "Tapa cerrada", filasTapaCerrada(f_)),
                  seccion("arranque", "Arranque", std::move(arranque)),
                  seccion("actualizaciones", "Actualizaciones", std::move(actualizaciones)),
                  seccion("estado", "Estado", std::move(estado))});
}

}  // namespace tramola

namespace tramola {

FacilidadesVistas facilidadesDe(Aplicacion& app) {
  const auto& p = app.plataforma();
  FacilidadesVistas f{.ajustes = app.ajustes(),
                      .atajos = app.atajosArchivos(),
                      .tapa = app.tapaCerrada,
                      .espacio = p.espacio,
                      .archivos = p.archivos,
                      .panel = p.panel,
                      .catalogo = p.catalogoApps,
                      .zevadizi = p.zevadizi,
                      .monitorTeclas = p.monitorTeclas};
  EstadoPermiso& permiso = app.permiso();
  f.permiso.concedido = [&permiso] { return permiso.concedido(); };
  f.permiso.suscribir = [&permiso](std::function<void()> alCambiar) {
    return permiso.suscribir(std::move(alCambiar));
  };
  f.permiso.pedirPermiso = [&permiso] { permiso.pedirPermiso(); };
  Actualizaciones& act = app.actualizaciones();
  f.actualizaciones.hayControlador = [&act] { return act.hayControlador(); };
  f.actualizaciones.buscaAutomaticamente = [&act] { return act.buscaAutomaticamente(); };
  f.actualizaciones.fijarBuscaAutomaticamente = [&act](bool si) {
    act.fijarBuscaAutomaticamente(si);
  };
  f.actualizaciones.buscarActualizaciones = [&act] { act.buscarActualizaciones(); };
  f.actualizaciones.suscribir = [&act](std::function<void()> alCambiar) {
    return act.suscribir(std::move(alCambiar));
  };
  f.ajustarBloqMayus = [&app] { app.bloqMayus.ajustar(false); };
  f.cantidadTrackpads = [&app] { return app.motor.cantidadTrackpads(); };
  f.version = p.instancia.versionCorta().value_or("");
  return f;
}

}  // namespace tramola
