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

#include "ajustes/esquema_ajustes.h"
#include "backends/sim/trayecto.h"
#include "engine/acciones_gestos.h"
#include "escenario/extension.h"
#include "escenario/relato.h"
#include "json/documento_json.h"
#include "json/valor_json.h"
#include "platform/motivo_sistema.h"
#include "teclado_mac/teclado_mac.h"

namespace tramola::escenario {
namespace {

constexpr std::size_t kTamanoMaximo = 16 * 1024 * 1024;
constexpr std::size_t kSucesosMaximos = 2'000'000;
constexpr double kHzMinimo = 1;
constexpr double kHzMaximo = 1000;
constexpr std::size_t kTituloMaximo = 200;

// Sections and step kinds of the format that this runner does not play yet.
const std::set<std::string, std::less<>> kEscritorioPendiente = {};
const std::set<std::string, std::less<>> kPasosPendientes = {};
// Step kinds that work what only the whole application shows.
const std::set<std::string, std::less<>> kPasosDeLaApp = {"menu", "cerrarVentana"};

// Every kind of transcript line: the fixed core, then what each subsystem adds.
const std::set<std::string, std::less<>>& tiposDeLinea() {
  static const auto tipos = [] {
    std::set<std::string, std::less<>> t = {
        "log",        "publicado", "entregado", "tragado",        "dock",         "ax",
        "axEscribir", "proceso",   "abrir",     "abrirApp",       "portapapeles", "globo",
        "globoFuera", "ajuste",    "ayudante",  "estadoAyudante", "parte"};
    for (const auto& x : extensiones()) t.insert(x.tiposDeLinea.begin(), x.tiposDeLinea.end());
    return t;
  }();
  return tipos;
}

// The first extension that knows `clave` in `tabla`, or none.
template <class Lector>
const Lector* buscar(std::map<std::string, Lector> Extension::*tabla, const std::string& clave) {
  for (const auto& x : extensiones()) {
    auto it = (x.*tabla).find(clave);
    if (it != (x.*tabla).end()) return &it->second;
  }
  return nullptr;
}

// A step ready to play: something that happens at once at `t`, or a gesture whose frames are
// delivered one by one as time reaches them.
struct Paso {
  struct Gesto {
    sim::Trayecto trayecto;
    bool levantar;
  };

  double t = 0;
  Hecho hacer;
  std::unique_ptr<Gesto> gesto;
  // The step in words, for the story form; none there, or when the story is not told.
  RelatoPaso relato;

  // What the step delivers: 1, or a gesture's frames and then its lift.
  std::size_t entregas() const { return gesto ? gesto->trayecto.cuadros() + gesto->levantar : 1; }
  double tiempo(std::size_t k) const { return gesto ? gesto->trayecto.tiempo(k) : t; }
};

class Lector {
 public:
  // The steps are read from `documento` one at a time: a long scenario is never a tree whole.
  // `relatar`: each step also gets its words.
  Lector(const DocumentoJsonPorPartes& documento, bool relatar)
      : documento_(documento), raiz_(documento_.raiz()), relatar_(relatar) {}

  void leer(Corrida& c) {
    if (!raiz_.is_object()) rechazar("el escenario debe ser un objeto JSON");
    soloClaves(raiz_, {"ajustes", "escritorio", "inicio", "pasos", "fin"}, "escenario");
    if (raiz_.contains("ajustes")) leerAjustes(c, raiz_["ajustes"]);
    leerEscritorio(c, raiz_.contains("escritorio") ? raiz_["escritorio"] : json());
    if (raiz_.contains("inicio")) {
      const auto& i = raiz_["inicio"];
      if (i != "motor" && i != "app") rechazar("inicio: se esperaba \"motor\" o \"app\"");
      app_ = i == "app";
    }
    double ultimo = 0;
    if (raiz_.contains("pasos")) ultimo = leerPasos(raiz_["pasos"]);
    fin_ = raiz_.contains("fin") ? tiempo(raiz_["fin"], "fin") : ultimo + 1;
  }

  std::vector<Paso>& pasos() { return pasos_; }
  double fin() const { return fin_; }
  bool app() const { return app_; }

 private:
  void leerAjustes(Corrida& c, const json& j) {
    c.e.preferencias.cargarGuardados(diccionario(j, "ajustes"));
  }

  void leerEscritorio(Corrida& c, const json& j) {
    if (!j.is_null()) objeto(j, "escritorio");
    for (const auto& [k, v] : j.items()) {
      std::string donde = "escritorio." + k;
      if (const auto* lector = buscar(&Extension::secciones, k)) {
        (*lector)(c.e, v, donde);
      } else if (kEscritorioPendiente.count(k)) {
        rechazar(donde + ": todavía no está soportado");
      } else {
        rechazar("escritorio: clave desconocida \"" + k + "\"");
      }
    }
    for (const auto& x : extensiones()) {
      if (x.completarEscritorio) x.completarEscritorio(c.e);
    }
  }

  double leerPasos(const json& pasos) {
    if (!pasos.is_array()) rechazar("pasos: se esperaba una lista");
    pasos_.reserve(documento_.cuantos());
    double anterior = 0;
    std::size_t i = 0;
    documento_.elementos([&](const json& p) {
      std::string donde = indice("pasos", i++);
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
    });
    return anterior;
  }

  void agregar(double t, Hecho f) {
    contar(1);
    pasos_.push_back(Paso{t, std::move(f), nullptr, nullptr});
  }

  // Bounds the length of the run before anything is built for it.
  void contar(double entregas) {
    entregas_ += entregas;
    if (entregas_ > static_cast<double>(kSucesosMaximos)) {
      rechazar(pasoLeido_ + ": el escenario genera más de " + std::to_string(kSucesosMaximos) +
               " cuadros y pasos");
    }
  }

  // Every step read adds one Paso (or the scenario is refused).
  void leerPaso(double t, const std::string& tipo, const json& v, const std::string& donde) {
    leerHecho(t, tipo, v, donde);
    if (!relatar_) return;
    // Fingers that come down and lift in the very next step: one tap, told once.
    const bool cuadro = tipo == "cuadro";
    if (cuadro && v.empty() && dedosToque_ > 0) {
      Paso& toque = pasos_[pasos_.size() - 2];
      toque.relato = relatoToque(dedosToque_, toque.t, t);
    } else {
      pasos_.back().relato = relatarPaso(tipo, v);
    }
    dedosToque_ = cuadro && !v.empty() && !dedosAbajo_ ? v.size() : 0;
    if (cuadro) dedosAbajo_ = !v.empty();
    if (tipo == "gesto") dedosAbajo_ = v.contains("levantar") && v["levantar"] == false;
  }

  void leerHecho(double t, const std::string& tipo, const json& v, const std::string& donde) {
    if (tipo == "cuadro") {
      auto d = dedos(v, donde);
      agregar(t, [d, t](Corrida& c) { c.e.multitouch.enviarCuadro(0, d, t); });
    } else if (tipo == "parte") {
      auto titulo = cadena(v, donde);
      if (titulo.empty() || titulo.size() > kTituloMaximo)
        rechazar(donde + ": se esperaba un título de 1 a " + std::to_string(kTituloMaximo) +
                 " bytes");
      agregar(t, [titulo](Corrida& c) {
        c.e.bitacora.anotar(c.e.t(), "parte", {{"titulo", titulo}});
      });
    } else if (tipo == "gesto") {
      leerGesto(t, v, donde);
    } else if (tipo == "accion") {
      leerAccion(t, v, donde);
    } else if (const auto* lector = buscar(&Extension::pasos, tipo)) {
      if (kPasosDeLaApp.count(tipo) && !app_) rechazar(donde + ": solo con \"inicio\": \"app\"");
      agregar(t, (*lector)(v, t, donde));
    } else if (kPasosPendientes.count(tipo)) {
      rechazar(donde + ": este tipo de paso todavía no está soportado");
    } else {
      rechazar(donde + ": tipo de paso desconocido");
    }
  }

  void leerAccion(double t, const json& v, const std::string& donde) {
    if (!v.is_object() || !v.contains("nombre") || !v["nombre"].is_string()) {
      rechazar(donde + ": se esperaba {\"nombre\": \"…\", \"args\": {…}}");
    }
    soloClaves(v, {"nombre", "args"}, donde);
    Diccionario args;
    if (v.contains("args")) args = diccionario(v["args"], donde + ".args");
    std::string nombre = v["nombre"];
    const auto* lector = buscar(&Extension::acciones, nombre);
    if (!lector) rechazar(donde + ": acción desconocida \"" + nombre + "\"");
    agregar(t, (*lector)(args, donde));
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
                 sim::Trayecto(t, std::move(desde), std::move(hasta), duracion, hz), levantar}),
             nullptr});
  }

  const DocumentoJsonPorPartes& documento_;
  const json& raiz_;
  const bool relatar_;
  bool dedosAbajo_ = false;     // fingers on the trackpad after the last step read
  std::size_t dedosToque_ = 0;  // the fingers of the last step, when it put them down
  std::vector<Paso> pasos_;
  double entregas_ = 0;
  std::string pasoLeido_;
  double fin_ = 0;
  bool app_ = false;
};

// Plays the steps in time order. A gesture's frames interleave with later steps by time; at equal
// times, the step written first goes first, and a gesture's frames keep their order.
class Reproductor {
 public:
  // `alEmpezar` hears each step's words as the step starts.
  Reproductor(std::vector<Paso>& pasos, Corrida& c,
              std::function<void(double, const Relato&)> alEmpezar)
      : pasos_(pasos), c_(c), alEmpezar_(std::move(alEmpezar)) {}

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
    if (k == 0 && paso.relato && alEmpezar_) alEmpezar_(t, paso.relato(c_));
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
  std::function<void(double, const Relato&)> alEmpezar_;
  std::size_t siguiente_ = 0;
  std::priority_queue<Turno, std::vector<Turno>, decltype(&despues)> turnos_{&despues};
  std::vector<Punto> dedos_;
};

double redondear(double t) {
  return std::round(t * 1e6) / 1e6;
}

// An action's arguments as the transcript writes them: a media key as the Mac's media key type.
Diccionario argumentosComoMac(const Accion& a) {
  Diccionario args = a.args;
  if (a.nombre != nombreAccion(TeclaMultimedia{})) return args;
  if (auto it = args.find("tipo"); it != args.end()) {
    if (auto tecla = it->second.como<std::int64_t>()) {
      if (auto tipo = mac::multimediaDeTecla(static_cast<std::int32_t>(*tecla))) {
        it->second = Valor(static_cast<std::int64_t>(*tipo));
      }
    }
  }
  return args;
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
    << std::setw(16) << ef.que << ' ';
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

// The orderly stop, then the end of the application's process.
void terminarApp(Corrida& c) {
  if (Delegado* d = c.app->delegado()) {
    d->alTerminar();
  } else {
    c.app->motor.detenerMotor();
  }
  c.app.reset();
}

}  // namespace

bool esTipoDeLinea(std::string_view que) {
  return tiposDeLinea().count(que) > 0;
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
  DocumentoJsonPorPartes documento(texto, "pasos");
  if (documento.raiz().is_discarded()) {
    errores << opciones.programa << ": el escenario no es JSON válido\n";
    return kRechazado;
  }
  Corrida c;
  double fin = 0;
  bool app = false;
  std::vector<Paso> pasos;
  try {
    Lector lector(documento, opciones.formato == Formato::relato);
    lector.leer(c);
    pasos = std::move(lector.pasos());
    fin = lector.fin();
    app = lector.app();
  } catch (const Rechazo& r) {
    errores << opciones.programa << ": " << r.mensaje << '\n';
    return kRechazado;
  }
  // The steps hold all that the run needs: the document can go.
  documento.raiz() = nullptr;

  // Each line goes out as it happens, so a long run holds no transcript in memory.
  std::optional<Narrador> narrador;
  if (opciones.formato == Formato::relato) narrador.emplace(salida);
  c.e.bitacora.enviarA([&](const sim::Efecto& ef) {
    if (!opciones.solo.empty() &&
        std::find(opciones.solo.begin(), opciones.solo.end(), ef.que) == opciones.solo.end()) {
      return;
    }
    if (narrador) {
      narrador->efecto(ef);
    } else {
      salida << (opciones.formato == Formato::json ? lineaJson(ef) : lineaLegible(ef)) << '\n';
    }
  });
  auto alEmpezar = [&narrador](double t, const Relato& relato) {
    if (narrador) narrador->paso(t, relato);
  };
  registrarValoresPorOmision(c.e.preferencias);
  c.e.eventos.marcaPropia = kMarcaPropia;
  c.app.emplace(c.e.plataforma());
  c.app->despachador.alEjecutar([&c](const Accion& a) {
    c.e.bitacora.anotar(c.e.t(), "accion",
                        {{"nombre", a.nombre}, {"args", valorAJson(argumentosComoMac(a))}});
  });
  // A transcript that cannot be written is not worth playing on.
  auto escribible = [&salida] { return static_cast<bool>(salida); };
  if (app) {
    c.ui = std::make_unique<InterfazSim>(c.e.reloj, c.e.bitacora, c.e.pantallas);
    // A copy that ends itself at start-up ends the story there.
    if (!c.app->arrancarApp(*c.ui) && c.ui->terminada()) {
      c.e.bitacora.enviarA(nullptr);
      if (narrador) narrador->terminar();
      return escribible() ? kTerminado : kNoEscrito;
    }
  } else {
    c.app->motor.arrancarMotor();
    c.app->bloqMayus.iniciar();
  }
  // Once the user quits, the application's process ends; the rest of the story is the helper's.
  auto sigue = [&] {
    if (c.app && (c.salir || (c.ui && c.ui->terminada()))) terminarApp(c);
    return escribible() && c.app.has_value();
  };
  Reproductor(pasos, c, alEmpezar).hasta(fin, sigue);
  if (escribible()) c.e.avanzarHasta(fin);
  // The teardown below is not part of the story.
  c.e.bitacora.enviarA(nullptr);
  if (narrador) narrador->terminar();
  return escribible() ? kTerminado : kNoEscrito;
}

int ejecutarArchivo(const std::string& ruta, std::ostream& salida, std::ostream& errores,
                    const Opciones& opciones) {
  auto noLeido = [&] {
    int e = errno;
    errores << opciones.programa << ": no se pudo leer " << ruta;
    if (e != 0) errores << ": " << motivoDelSistema(e);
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
