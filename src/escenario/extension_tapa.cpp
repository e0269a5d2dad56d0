// The lid-closed keep-awake feature: the machine as its helper daemon reads it, the helper's
// registration with the system, and the application's lid controller.

#include "escenario/extension.h"

namespace tramola::escenario {
namespace {

// Some of the helper's readings; what is absent stays as it was.
struct CambioSistema {
  std::optional<bool> tapaCerrada;
  std::optional<bool> enchufada;
  std::optional<std::int64_t> bateria;
  std::optional<double> sinUso;
  // Two levels keep three cases apart: the outer one is empty when the key is absent, the inner
  // one is empty when the key is null, and both are filled when a text is given. aplicar acts only
  // on the outer level and passes the inner one on, empty or not.
  std::optional<std::optional<std::string>> pmset;
  std::optional<bool> otraApp;

  // Const, so the step's closure can apply its stored change without altering it. sinUso and pmset
  // go through setters of LecturasSim, while the rest are plain assignments.
  void aplicar(sim::LecturasSim& s) const {
    if (tapaCerrada) s.tapaCerrada = *tapaCerrada;
    if (enchufada) s.energia.enchufada = *enchufada;
    if (bateria) s.energia.bateria = *bateria;
    if (sinUso) s.fijarSinUso(*sinUso);
    if (pmset) s.fijarPmset(*pmset);
    if (otraApp) s.otraApp = *otraApp;
  }
};

// Checks and collects without touching the desktop. That lets the section apply the result at once
// and the step hold it until it runs, with the same rules for both.
CambioSistema sistema(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"tapa", "enchufada", "bateria", "sinUso", "pmset", "otraApp"},
             donde);
  CambioSistema c;
  if (v.contains("tapa")) {
    const auto& t = v["tapa"];
    // Any JSON value other than the two words, including true or null, is refused here.
    if (t != "abierta" && t != "cerrada")
      rechazar(donde + ".tapa: se esperaba \"abierta\" o \"cerrada\"");
    c.tapaCerrada = t == "cerrada";
  }
  if (v.contains("enchufada")) c.enchufada = booleano(v["enchufada"], donde + ".enchufada");
  if (v.contains("bateria")) c.bateria = entero(v["bateria"], donde + ".bateria", 0, 100);
  if (v.contains("sinUso")) c.sinUso = tiempo(v["sinUso"], donde + ".sinUso");
  if (v.contains("pmset")) {
    // Either branch yields an optional string, and assigning it fills the outer level. Null
    // therefore means "set to nothing" and not "leave alone".
    c.pmset = v["pmset"].is_null() ? std::optional<std::string>()
                                   : std::optional(cadena(v["pmset"], donde + ".pmset"));
  }
  if (v.contains("otraApp")) c.otraApp = booleano(v["otraApp"], donde + ".otraApp");
  return c;
}

EstadoServicio estadoServicio(const json& v, const std::string& donde) {
  // The range is checked before the cast, since a cast alone would accept a number outside 0 to 3.
  return static_cast<EstadoServicio>(entero(v, donde, 0, 3));
}

// What the helper's registration section or step changes.
struct CambioZevadizi {
  std::optional<EstadoServicio> registro;
  std::optional<EstadoServicio> trasRegistrar;
  std::optional<std::string> errorRegistro;
  std::optional<bool> responde;
};

// Like sistema, it only gathers what the keys say; the free function aplicar makes the changes,
// for both the section and the step.
CambioZevadizi cambioZevadizi(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"registro", "trasRegistrar", "errorRegistro", "responde"}, donde);
  CambioZevadizi c;
  if (v.contains("registro")) c.registro = estadoServicio(v["registro"], donde + ".registro");
  if (v.contains("trasRegistrar")) {
    c.trasRegistrar = estadoServicio(v["trasRegistrar"], donde + ".trasRegistrar");
  }
  if (v.contains("errorRegistro")) {
    c.errorRegistro = cadena(v["errorRegistro"], donde + ".errorRegistro");
  }
  if (v.contains("responde")) c.responde = booleano(v["responde"], donde + ".responde");
  return c;
}

// The registration state goes last because setting it can stop the helper. When one step changes
// several things, the reply flag and the registration outcome are then already in place:
// {"registro": 0, "responde": true} sets the flag first and the state after it.
void aplicar(const CambioZevadizi& c, sim::Escritorio& e) {
  if (c.trasRegistrar) e.servicioZevadizi.trasRegistrar = *c.trasRegistrar;
  if (c.errorRegistro) e.servicioZevadizi.errorRegistro = *c.errorRegistro;
  if (c.responde) e.canalZevadizi.responde = *c.responde;
  // A helper that is no longer enabled is stopped by the system.
  if (c.registro) e.canalZevadizi.fijarEstadoServicio(*c.registro);
}

}  // namespace

Extension extensionTapa() {
  Extension x;
  x.secciones["sistema"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    sistema(v, donde).aplicar(e.sistema);
  };
  x.secciones["ayudante"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    aplicar(cambioZevadizi(v, donde), e);
  };
  x.pasos["sistema"] = [](const json& v, double, const std::string& donde) -> Hecho {
    // The init-capture runs sistema while the step is being read, so a bad value is refused then.
    // The closure owns the result and needs neither v nor donde later.
    return [c = sistema(v, donde)](Corrida& r) { c.aplicar(r.e.sistema); };
  };
  x.pasos["ayudante"] = [](const json& v, double, const std::string& donde) -> Hecho {
    return [c = cambioZevadizi(v, donde)](Corrida& r) { aplicar(c, r.e); };
  };
  x.acciones["actualizarTapaCerrada"] = [](const Diccionario& args, const std::string& donde) {
    argumentos(args, donde, {});
    // The work goes through the dispatcher as a named action with no arguments, instead of calling
    // actualizar directly.
    return despachar("actualizarTapaCerrada", {},
                     [](Aplicacion& a) { a.tapaCerrada.actualizar(); });
  };
  x.tiposDeLinea = {"registroAyudante", "itemsDeInicio"};
  return x;
}

}  // namespace tramola::escenario
