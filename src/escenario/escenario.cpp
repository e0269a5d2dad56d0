#include "escenario/escenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <queue>
#include <set>
#include <sstream>
#include <tuple>

#include "app/ajustes.h"
#include "backends/sim/escritorio.h"
#include "backends/sim/trayecto.h"
#include "engine/motor.h"
#include "json/valor_json.h"

namespace tramola::escenario {
namespace {

using json = nlohmann::json;

constexpr std::size_t kTamanoMaximo = 16 * 1024 * 1024;
constexpr double kTiempoMaximo = 7 * 24 * 3600.0;
constexpr std::size_t kSucesosMaximos = 2'000'000;
constexpr std::size_t kDedosMaximos = 20;
constexpr int kTrackpadsMaximos = 16;
constexpr double kHzMinimo = 1;
constexpr double kHzMaximo = 1000;
// Global display coordinates: far beyond any arrangement of screens, well short of overflow.
constexpr double kCoordenadaMaxima = 100'000;

// A scenario that cannot be played; caught in ejecutar() and reported with exit status 2.
struct Rechazo {
  std::string mensaje;
};

[[noreturn]] void rechazar(std::string mensaje) {
  throw Rechazo{std::move(mensaje)};
}

// Sections and step kinds of the format that this runner does not play yet.
const std::set<std::string, std::less<>> kEscritorioPendiente = {
    "pantallas", "apps", "frente", "ventanas", "archivos", "sistema", "ayudante"};
const std::set<std::string, std::less<>> kPasosPendientes = {
    "tecla",        "modificadores", "especial", "raton",   "scroll",
    "gestoSistema", "frente",        "sistema",  "ayudante"};

// Every kind of transcript line: the fixed core, then this runner's own.
const std::set<std::string, std::less<>> kTiposDeLinea = {
    "log",        "publicado",    "entregado", "tragado",        "dock",         "ax",
    "axEscribir", "proceso",      "abrir",     "abrirApp",       "portapapeles", "globo",
    "globoFuera", "ajuste",       "ayudante",  "estadoAyudante", "accion",       "trackpad",
    "observador", "temporizador", "tap",       "arranque"};

std::string texto(double d) {
  std::ostringstream s;
  s << d;
  return s.str();
}

double numero(const json& j, const std::string& donde) {
  if (!j.is_number()) rechazar(donde + ": se esperaba un número");
  double d = j.get<double>();
  if (!std::isfinite(d)) rechazar(donde + ": número no finito");
  return d;
}

// A number that means something only between `minimo` and `maximo`, in `unidad`.
double acotado(const json& j, const std::string& donde, double minimo, double maximo,
               const char* unidad) {
  double d = numero(j, donde);
  if (d < minimo || d > maximo) {
    rechazar(donde + ": se esperaba un número de " + texto(minimo) + " a " + texto(maximo) +
             unidad);
  }
  return d;
}

double tiempo(const json& j, const std::string& donde) {
  return acotado(j, donde, 0, kTiempoMaximo, " segundos");
}

bool booleano(const json& j, const std::string& donde) {
  if (!j.is_boolean()) rechazar(donde + ": se esperaba true o false");
  return j.get<bool>();
}

// true, false, or the time from which the facility is there.
sim::Disponibilidad disponibilidad(const json& j, const std::string& donde) {
  sim::Disponibilidad d;
  if (j.is_boolean()) {
    if (!j.get<bool>()) d.desde.reset();
    return d;
  }
  if (!j.is_number()) rechazar(donde + ": se esperaba true, false o un tiempo");
  d.desde = tiempo(j, donde);
  return d;
}

Punto punto(const json& j, const std::string& donde, double minimo, double maximo,
            const char* unidad) {
  if (!j.is_array() || j.size() != 2) rechazar(donde + ": se esperaba [x, y]");
  return Punto{acotado(j[0], donde + "[0]", minimo, maximo, unidad),
               acotado(j[1], donde + "[1]", minimo, maximo, unidad)};
}

// A point on the screens, in global display coordinates.
Punto puntoPantalla(const json& j, const std::string& donde) {
  return punto(j, donde, -kCoordenadaMaxima, kCoordenadaMaxima, " puntos");
}

// Fingers on the trackpad, whose positions are normalized.
std::vector<Punto> dedos(const json& j, const std::string& donde) {
  if (!j.is_array()) rechazar(donde + ": se esperaba una lista de dedos [[x, y], …]");
  if (j.size() > kDedosMaximos)
    rechazar(donde + ": más de " + std::to_string(kDedosMaximos) + " dedos");
  std::vector<Punto> r;
  for (std::size_t i = 0; i < j.size(); ++i) {
    r.push_back(
        punto(j[i], donde + "[" + std::to_string(i) + "]", 0, 1, " (posición en el trackpad)"));
  }
  return r;
}

// A settings value from JSON (null: none), refusing what the store cannot hold.
std::optional<Valor> valor(const json& j, const std::string& donde) {
  auto r = valorDesdeJson(j);
  if (!r.error.empty()) rechazar(donde + ": " + r.error);
  return r.valor;
}

Diccionario diccionario(const json& j, const std::string& donde) {
  if (!j.is_object()) rechazar(donde + ": se esperaba un objeto");
  return *valor(j, donde)->como<Diccionario>();
}

void soloClaves(const json& objeto, std::initializer_list<const char*> permitidas,
                const std::string& donde) {
  for (const auto& elemento : objeto.items()) {
    const std::string& k = elemento.key();
    if (std::find_if(permitidas.begin(), permitidas.end(), [&](const char* p) { return k == p; }) ==
        permitidas.end()) {
      rechazar(donde + ": clave desconocida \"" + k + "\"");
    }
  }
}

// What is being played: the desktop and what runs on it.
struct Corrida {
  sim::Escritorio e;
  Despachador despachador{e.cola};
  AccionesGestos accionesGestos{e.eventos, e.dock};
  DespachoGestos gestos{despachador, accionesGestos};
  std::unique_ptr<Motor> motor;
};

// A step ready to play: something that happens at once at `t`, or a gesture whose frames are
// delivered one by one as time reaches them.
struct Paso {
  struct Gesto {
    sim::Trayecto trayecto;
    bool levantar;
  };

  double t = 0;
  std::function<void(Corrida&)> hacer;
  std::unique_ptr<Gesto> gesto;

  // What the step delivers: 1, or a gesture's frames and then its lift.
  std::size_t entregas() const { return gesto ? gesto->trayecto.cuadros() + gesto->levantar : 1; }
  double tiempo(std::size_t k) const { return gesto ? gesto->trayecto.tiempo(k) : t; }
};

class Lector {
 public:
  explicit Lector(const json& raiz) : raiz_(raiz) {}

  void leer(Corrida& c) {
    if (!raiz_.is_object()) rechazar("el escenario debe ser un objeto JSON");
    soloClaves(raiz_, {"ajustes", "escritorio", "inicio", "pasos", "fin"}, "escenario");
    if (raiz_.contains("ajustes")) leerAjustes(c, raiz_["ajustes"]);
    if (raiz_.contains("escritorio")) leerEscritorio(c, raiz_["escritorio"]);
    if (raiz_.contains("inicio")) {
      const auto& i = raiz_["inicio"];
      if (i == "app") rechazar("inicio: \"app\" todavía no está soportado; usar \"motor\"");
      if (i != "motor") rechazar("inicio: se esperaba \"motor\" o \"app\"");
    }
    double ultimo = 0;
    if (raiz_.contains("pasos")) ultimo = leerPasos(raiz_["pasos"]);
    fin_ = raiz_.contains("fin") ? tiempo(raiz_["fin"], "fin") : ultimo + 1;
  }

  std::vector<Paso>& pasos() { return pasos_; }
  double fin() const { return fin_; }

 private:
  void leerAjustes(Corrida& c, const json& j) {
    c.e.preferencias.cargarGuardados(diccionario(j, "ajustes"));
  }

  void leerEscritorio(Corrida& c, const json& j) {
    if (!j.is_object()) rechazar("escritorio: se esperaba un objeto");
    for (const auto& [k, v] : j.items()) {
      std::string donde = "escritorio." + k;
      if (kEscritorioPendiente.count(k)) rechazar(donde + ": todavía no está soportado");
      if (k == "multitouch") {
        c.e.multitouch.disponibilidad = disponibilidad(v, donde);
      } else if (k == "trackpads") {
        c.e.multitouch.conectar(trackpads(v, donde));
      } else if (k == "taps") {
        c.e.eventos.disponibilidad = disponibilidad(v, donde);
      } else if (k == "permiso") {
        c.e.eventos.permiso = disponibilidad(v, donde);
      } else if (k == "dock") {
        c.e.dock.disponibilidad = disponibilidad(v, donde);
      } else if (k == "puntero") {
        c.e.eventos.puntero = puntoPantalla(v, donde);
      } else {
        rechazar("escritorio: clave desconocida \"" + k + "\"");
      }
    }
  }

  static int trackpads(const json& v, const std::string& donde) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 ||
        v.get<std::int64_t>() > kTrackpadsMaximos) {
      rechazar(donde + ": se esperaba un entero de 0 a " + std::to_string(kTrackpadsMaximos));
    }
    return v.get<int>();
  }

  double leerPasos(const json& pasos) {
    if (!pasos.is_array()) rechazar("pasos: se esperaba una lista");
    pasos_.reserve(pasos.size());
    double anterior = 0;
    for (std::size_t i = 0; i < pasos.size(); ++i) {
      std::string donde = "pasos[" + std::to_string(i) + "]";
      const auto& p = pasos[i];
      if (!p.is_object() || !p.contains("t"))
        rechazar(donde + ": cada paso es un objeto con \"t\"");
      if (p.size() != 2)
        rechazar(donde + ": cada paso tiene \"t\" y exactamente una clave de tipo");
      double t = tiempo(p["t"], donde + ".t");
      if (t < anterior) rechazar(donde + ".t: los pasos van en orden de tiempo");
      anterior = t;
      for (const auto& [k, v] : p.items()) {
        if (k == "t") continue;
        pasoLeido_ = donde + "." + k;
        leerPaso(t, k, v, pasoLeido_);
      }
    }
    return anterior;
  }

  void agregar(double t, std::function<void(Corrida&)> f) {
    contar(1);
    pasos_.push_back(Paso{t, std::move(f), nullptr});
  }

  // Bounds the length of the run before anything is built for it.
  void contar(double entregas) {
    entregas_ += entregas;
    if (entregas_ > static_cast<double>(kSucesosMaximos)) {
      rechazar(pasoLeido_ + ": el escenario genera más de " + std::to_string(kSucesosMaximos) +
               " cuadros y pasos");
    }
  }

  void leerPaso(double t, const std::string& tipo, const json& v, const std::string& donde) {
    if (kPasosPendientes.count(tipo))
      rechazar(donde + ": este tipo de paso todavía no está soportado");
    if (tipo == "cuadro") {
      auto d = dedos(v, donde);
      agregar(t, [d, t](Corrida& c) { c.e.multitouch.enviarCuadro(0, d, t); });
    } else if (tipo == "gesto") {
      leerGesto(t, v, donde);
    } else if (tipo == "trackpads") {
      int n = trackpads(v, donde);
      agregar(t, [n](Corrida& c) { c.e.multitouch.conectar(n); });
    } else if (tipo == "despertar") {
      if (v != true) rechazar(donde + ": se esperaba true");
      agregar(t, [](Corrida& c) { c.e.despertar(); });
    } else if (tipo == "permiso") {
      bool concedido = booleano(v, donde);
      agregar(t, [concedido, t](Corrida& c) {
        c.e.eventos.permiso.desde = concedido ? std::optional<double>(t) : std::nullopt;
      });
    } else if (tipo == "ajuste") {
      leerAjuste(t, v, donde);
    } else if (tipo == "accion") {
      leerAccion(t, v, donde);
    } else if (tipo == "motor") {
      if (v == "arrancar") {
        agregar(t, [](Corrida& c) { c.motor->arrancarMotor(); });
      } else if (v == "detener") {
        agregar(t, [](Corrida& c) { c.motor->detenerMotor(); });
      } else {
        rechazar(donde + ": se esperaba \"arrancar\" o \"detener\"");
      }
    } else {
      rechazar(donde + ": tipo de paso desconocido");
    }
  }

  void leerAjuste(double t, const json& v, const std::string& donde) {
    if (!v.is_object() || !v.contains("clave") || !v.contains("valor") || !v["clave"].is_string()) {
      rechazar(donde + ": se esperaba {\"clave\": \"…\", \"valor\": …}");
    }
    soloClaves(v, {"clave", "valor"}, donde);
    std::string clave = v["clave"];
    auto nuevo = valor(v["valor"], donde + ".valor");
    agregar(t, [clave, nuevo](Corrida& c) { c.e.preferencias.escribirDesdeFuera(clave, nuevo); });
  }

  void leerAccion(double t, const json& v, const std::string& donde) {
    if (!v.is_object() || !v.contains("nombre") || !v["nombre"].is_string()) {
      rechazar(donde + ": se esperaba {\"nombre\": \"…\", \"args\": {…}}");
    }
    soloClaves(v, {"nombre", "args"}, donde);
    Diccionario args;
    if (v.contains("args")) args = diccionario(v["args"], donde + ".args");
    std::string nombre = v["nombre"];
    std::string error;
    auto accion = leerAccionGesto(nombre, args, error);
    if (!accion) rechazar(donde + ": " + error);
    agregar(t, [accion = *accion](Corrida& c) { c.gestos.recibir(accion); });
  }

  // Frames every 1/hz from t to t + duracion, the fingers moving in a straight line from `desde`
  // to `hasta`; then, if `levantar`, an empty frame one period after the last.
  void leerGesto(double t, const json& v, const std::string& donde) {
    if (!v.is_object()) rechazar(donde + ": se esperaba un objeto");
    soloClaves(v, {"desde", "hasta", "duracion", "hz", "levantar"}, donde);
    if (!v.contains("desde") || !v.contains("hasta") || !v.contains("duracion")) {
      rechazar(donde + ": faltan \"desde\", \"hasta\" o \"duracion\"");
    }
    auto desde = dedos(v["desde"], donde + ".desde");
    auto hasta = dedos(v["hasta"], donde + ".hasta");
    if (desde.size() != hasta.size())
      rechazar(donde + ": \"desde\" y \"hasta\" deben tener los mismos dedos");
    double duracion = tiempo(v["duracion"], donde + ".duracion");
    double hz = v.contains("hz")
                    ? acotado(v["hz"], donde + ".hz", kHzMinimo, kHzMaximo, " cuadros por segundo")
                    : 90.0;
    bool levantar = v.contains("levantar") ? booleano(v["levantar"], donde + ".levantar") : true;
    double ultimo = sim::Trayecto::intervalos(duracion, hz) + (levantar ? 1 : 0);
    if (t + ultimo / hz > kTiempoMaximo) {
      rechazar(donde + ".duracion: el gesto termina pasados los " + texto(kTiempoMaximo) +
               " segundos");
    }
    contar(ultimo + 1);
    pasos_.push_back(
        Paso{t, nullptr,
             std::make_unique<Paso::Gesto>(Paso::Gesto{
                 sim::Trayecto(t, std::move(desde), std::move(hasta), duracion, hz), levantar})});
  }

  const json& raiz_;
  std::vector<Paso> pasos_;
  double entregas_ = 0;
  std::string pasoLeido_;
  double fin_ = 0;
};

// Plays the steps in time order. A gesture's frames interleave with later steps by time; at equal
// times, the step written first goes first, and a gesture's frames keep their order.
class Reproductor {
 public:
  Reproductor(std::vector<Paso>& pasos, Corrida& c) : pasos_(pasos), c_(c) {}

  // Runs what falls due until `fin`, or until `seguir` says to stop.
  void hasta(double fin, const std::function<bool()>& seguir) {
    while (seguir()) {
      // Only gestures under way wait in the queue, plus the next step when its time comes.
      while (siguiente_ < pasos_.size() &&
             (turnos_.empty() ||
              !despues(Turno{pasos_[siguiente_].t, siguiente_, 0}, turnos_.top()))) {
        turnos_.push(Turno{pasos_[siguiente_].t, siguiente_, 0});
        ++siguiente_;
      }
      if (turnos_.empty() || turnos_.top().t > fin) break;
      Turno turno = turnos_.top();
      turnos_.pop();
      const Paso& paso = pasos_[turno.paso];
      c_.e.avanzarHasta(turno.t);
      entregar(paso, turno.k, turno.t);
      if (turno.k + 1 < paso.entregas()) {
        turnos_.push(Turno{paso.tiempo(turno.k + 1), turno.paso, turno.k + 1});
      }
    }
  }

 private:
  struct Turno {
    double t;
    std::size_t paso;
    std::size_t k;
  };
  static bool despues(const Turno& a, const Turno& b) {
    return std::tie(a.t, a.paso, a.k) > std::tie(b.t, b.paso, b.k);
  }

  void entregar(const Paso& paso, std::size_t k, double t) {
    if (!paso.gesto) {
      paso.hacer(c_);
    } else if (k < paso.gesto->trayecto.cuadros()) {
      paso.gesto->trayecto.dedos(k, dedos_);
      c_.e.multitouch.enviarCuadro(0, dedos_, t);
    } else {
      c_.e.multitouch.enviarCuadro(0, {}, t);
    }
  }

  std::vector<Paso>& pasos_;
  Corrida& c_;
  std::size_t siguiente_ = 0;
  std::priority_queue<Turno, std::vector<Turno>, decltype(&despues)> turnos_{&despues};
  std::vector<Punto> dedos_;
};

double redondear(double t) {
  return std::round(t * 1e6) / 1e6;
}

std::string lineaJson(const sim::Efecto& ef) {
  nlohmann::ordered_json linea;
  linea["t"] = redondear(ef.t);
  linea["que"] = ef.que;
  for (const auto& [k, v] : ef.campos.items()) linea[k] = v;
  return linea.dump();
}

// key=value pairs; masks and flag-like numbers in hexadecimal, nested objects flattened.
void paresLegibles(std::ostream& s, const json& campos, bool& primero) {
  for (const auto& [k, v] : campos.items()) {
    if (v.is_object() && k == "evento") {
      paresLegibles(s, v, primero);
      continue;
    }
    if (!primero) s << "  ";
    primero = false;
    s << k << '=';
    bool hex = k == "mascara" || k == "banderas" || k == "data1";
    if (v.is_string()) {
      s << v.get<std::string>();
    } else if (hex && v.is_number_integer() && v.get<std::int64_t>() >= 0) {
      s << "0x" << std::hex << v.get<std::uint64_t>() << std::dec;
    } else {
      s << v.dump();
    }
  }
}

std::string lineaLegible(const sim::Efecto& ef) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(3) << std::setw(9) << redondear(ef.t) << "  " << std::left
    << std::setw(13) << ef.que;
  if (ef.que == "log") {
    s << ef.campos["texto"].get<std::string>();
  } else if (ef.que == "accion") {
    s << ef.campos["nombre"].get<std::string>() << ' ' << ef.campos["args"].dump();
  } else {
    bool primero = true;
    paresLegibles(s, ef.campos, primero);
  }
  return s.str();
}

int demasiadoGrande(std::ostream& errores, const Opciones& opciones) {
  errores << opciones.programa << ": el escenario pasa de " << kTamanoMaximo << " bytes\n";
  return kRechazado;
}

}  // namespace

bool esTipoDeLinea(std::string_view que) {
  return kTiposDeLinea.count(que) > 0;
}

int ejecutar(const std::string& texto, std::ostream& salida, std::ostream& errores,
             const Opciones& opciones) {
  for (const auto& que : opciones.solo) {
    if (!esTipoDeLinea(que)) {
      errores << opciones.programa << ": no hay líneas de tipo \"" << que << "\"\n";
      return kRechazado;
    }
  }
  if (texto.size() > kTamanoMaximo) return demasiadoGrande(errores, opciones);
  auto raiz = json::parse(texto, nullptr, /*allow_exceptions=*/false);
  if (raiz.is_discarded()) {
    errores << opciones.programa << ": el escenario no es JSON válido\n";
    return kRechazado;
  }
  Corrida c;
  double fin = 0;
  std::vector<Paso> pasos;
  try {
    Lector lector(raiz);
    lector.leer(c);
    pasos = std::move(lector.pasos());
    fin = lector.fin();
  } catch (const Rechazo& r) {
    errores << opciones.programa << ": " << r.mensaje << '\n';
    return kRechazado;
  }
  // The steps hold all that the run needs: the document can go.
  raiz = nullptr;

  // Each line goes out as it happens, so a long run holds no transcript in memory.
  c.e.bitacora.enviarA([&](const sim::Efecto& ef) {
    if (!opciones.solo.empty() &&
        std::find(opciones.solo.begin(), opciones.solo.end(), ef.que) == opciones.solo.end()) {
      return;
    }
    salida << (opciones.formato == Formato::json ? lineaJson(ef) : lineaLegible(ef)) << '\n';
  });
  registrarValoresPorOmision(c.e.preferencias);
  c.e.eventos.marcaPropia = kMarcaPropia;
  c.despachador.alEjecutar([&c](const Accion& a) {
    c.e.bitacora.anotar(c.e.t(), "accion", {{"nombre", a.nombre}, {"args", valorAJson(a.args)}});
  });
  c.motor = std::make_unique<Motor>(
      FacilidadesMotor{c.e.reloj, c.e.cola, c.e.preferencias, c.e.archivos, c.e.notificaciones,
                       c.e.registro, c.e.multitouch, c.e.eventos},
      c.gestos);
  c.motor->arrancarMotor();
  // A transcript that cannot be written is not worth playing on.
  auto escribible = [&salida] { return static_cast<bool>(salida); };
  Reproductor(pasos, c).hasta(fin, escribible);
  if (escribible()) c.e.avanzarHasta(fin);
  // The teardown below is not part of the story.
  c.e.bitacora.enviarA(nullptr);
  return escribible() ? kTerminado : kNoEscrito;
}

int ejecutarArchivo(const std::string& ruta, std::ostream& salida, std::ostream& errores,
                    const Opciones& opciones) {
  auto noLeido = [&] {
    int e = errno;
    errores << opciones.programa << ": no se pudo leer " << ruta;
    if (e != 0) errores << ": " << std::strerror(e);
    errores << '\n';
    return kNoLeido;
  };
  errno = 0;
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return noLeido();
  std::string texto;
  char buf[65536];
  // Read in bounded pieces: an oversized file is refused before it is held whole.
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    texto.append(buf, static_cast<std::size_t>(f.gcount()));
    if (texto.size() > kTamanoMaximo) return demasiadoGrande(errores, opciones);
  }
  // A folder opens but does not read.
  if (f.bad()) return noLeido();
  return ejecutar(texto, salida, errores, opciones);
}

}  // namespace tramola::escenario
