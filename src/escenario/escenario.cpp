#include "escenario/escenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "app/ajustes.h"
#include "backends/sim/escritorio.h"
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

double numero(const json& j, const std::string& donde) {
  if (!j.is_number()) rechazar(donde + ": se esperaba un número");
  double d = j.get<double>();
  if (!std::isfinite(d)) rechazar(donde + ": número no finito");
  return d;
}

double tiempo(const json& j, const std::string& donde) {
  double t = numero(j, donde);
  if (t < 0 || t > kTiempoMaximo)
    rechazar(donde + ": tiempo fuera de 0 a " + std::to_string(kTiempoMaximo));
  return t;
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

Punto punto(const json& j, const std::string& donde) {
  if (!j.is_array() || j.size() != 2) rechazar(donde + ": se esperaba [x, y]");
  return Punto{numero(j[0], donde + "[0]"), numero(j[1], donde + "[1]")};
}

std::vector<Punto> dedos(const json& j, const std::string& donde) {
  if (!j.is_array()) rechazar(donde + ": se esperaba una lista de dedos [[x, y], …]");
  if (j.size() > kDedosMaximos)
    rechazar(donde + ": más de " + std::to_string(kDedosMaximos) + " dedos");
  std::vector<Punto> r;
  for (std::size_t i = 0; i < j.size(); ++i) {
    r.push_back(punto(j[i], donde + "[" + std::to_string(i) + "]"));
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
  std::unique_ptr<Motor> motor;
};

struct Suceso {
  double t;
  std::function<void(Corrida&)> hacer;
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

  std::vector<Suceso>& sucesos() { return sucesos_; }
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
        c.e.eventos.puntero = punto(v, donde);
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
        if (k != "t") leerPaso(t, k, v, donde + "." + k);
      }
      if (sucesos_.size() > kSucesosMaximos)
        rechazar(donde + ": el escenario genera demasiados cuadros");
    }
    return anterior;
  }

  void agregar(double t, std::function<void(Corrida&)> f) { sucesos_.push_back({t, std::move(f)}); }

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
    auto preparada = prepararAccionGesto(nombre, args, error);
    if (!preparada) rechazar(donde + ": " + error);
    agregar(t, [nombre, args, preparada = *preparada](Corrida& c) {
      auto& acciones = c.motor->accionesGestos();
      c.motor->despachador().despacharAccion(
          Accion{nombre, args, [&acciones, preparada] { preparada(acciones); }});
    });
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
    double hz = v.contains("hz") ? numero(v["hz"], donde + ".hz") : 90.0;
    if (hz <= 0 || hz > 1000) rechazar(donde + ".hz: se esperaba de 0 a 1000");
    bool levantar = v.contains("levantar") ? booleano(v["levantar"], donde + ".levantar") : true;
    auto pasos = static_cast<std::size_t>(std::llround(duracion * hz));
    if (pasos > kSucesosMaximos) rechazar(donde + ": demasiados cuadros");
    for (std::size_t k = 0; k <= pasos; ++k) {
      double f = pasos == 0 ? 1.0 : static_cast<double>(k) / static_cast<double>(pasos);
      std::vector<Punto> d(desde.size());
      for (std::size_t i = 0; i < d.size(); ++i) {
        d[i] = {desde[i].x + (hasta[i].x - desde[i].x) * f,
                desde[i].y + (hasta[i].y - desde[i].y) * f};
      }
      double tk = t + static_cast<double>(k) / hz;
      agregar(tk, [d = std::move(d), tk](Corrida& c) { c.e.multitouch.enviarCuadro(0, d, tk); });
    }
    if (levantar) {
      double tf = t + static_cast<double>(pasos + 1) / hz;
      agregar(tf, [tf](Corrida& c) { c.e.multitouch.enviarCuadro(0, {}, tf); });
    }
  }

  const json& raiz_;
  std::vector<Suceso> sucesos_;
  double fin_ = 0;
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

}  // namespace

int ejecutar(const std::string& texto, std::ostream& salida, std::ostream& errores,
             Formato formato) {
  if (texto.size() > kTamanoMaximo) {
    errores << "tramola-sim: el escenario pasa de " << kTamanoMaximo << " bytes\n";
    return kRechazado;
  }
  auto raiz = documentoJson(texto);
  if (raiz.is_discarded()) {
    errores << "tramola-sim: el escenario no es JSON válido\n";
    return kRechazado;
  }
  Corrida c;
  double fin = 0;
  std::vector<Suceso> sucesos;
  try {
    Lector lector(raiz);
    lector.leer(c);
    sucesos = std::move(lector.sucesos());
    fin = lector.fin();
  } catch (const Rechazo& r) {
    errores << "tramola-sim: " << r.mensaje << '\n';
    return kRechazado;
  }
  std::stable_sort(sucesos.begin(), sucesos.end(),
                   [](const Suceso& a, const Suceso& b) { return a.t < b.t; });

  registrarValoresPorOmision(c.e.preferencias);
  c.e.eventos.marcaPropia = kMarcaPropia;
  c.motor = std::make_unique<Motor>(c.e.plataforma());
  c.motor->despachador().alEjecutar([&c](const Accion& a) {
    c.e.bitacora.anotar(c.e.t(), "accion", {{"nombre", a.nombre}, {"args", valorAJson(a.args)}});
  });
  c.motor->arrancarMotor();
  for (auto& s : sucesos) {
    if (s.t > fin) break;
    c.e.avanzarHasta(s.t);
    s.hacer(c);
  }
  c.e.avanzarHasta(fin);

  for (const auto& ef : c.e.bitacora.efectos()) {
    salida << (formato == Formato::json ? lineaJson(ef) : lineaLegible(ef)) << '\n';
  }
  return kTerminado;
}

int ejecutarArchivo(const std::string& ruta, std::ostream& salida, std::ostream& errores,
                    Formato formato) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) {
    errores << "tramola-sim: no se pudo abrir " << ruta << '\n';
    return kNoLeido;
  }
  std::string texto;
  char buf[65536];
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    texto.append(buf, static_cast<std::size_t>(f.gcount()));
    if (texto.size() > kTamanoMaximo) break;
  }
  return ejecutar(texto, salida, errores, formato);
}

}  // namespace tramola::escenario
