// The application shell: Tramola's own process and package, the update package, the menu-bar
// menu as the user works it, the windows closed by the user, and quitting.

#include "escenario/extension.h"

namespace tramola::escenario {
namespace {

// Overwrites just the fields whose keys are present; the others keep the values the instance
// already had.
void tramolaPropia(sim::InstanciaSim& i, const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"pid", "version", "clavePublica", "entorno"}, donde);
  if (v.contains("pid")) {
    i.pid_ = static_cast<std::int32_t>(entero(v["pid"], donde + ".pid", 1, 4194304));
  }
  if (v.contains("version")) {
    // Null and absence differ: null removes the version, while leaving the key out keeps the
    // existing one.
    i.version = v["version"].is_null() ? std::nullopt
                                       : std::optional(cadena(v["version"], donde + ".version"));
  }
  if (v.contains("clavePublica")) {
    i.clavePublica = cadena(v["clavePublica"], donde + ".clavePublica");
  }
  if (v.contains("entorno")) {
    const auto& e = v["entorno"];
    if (!e.is_array()) rechazar(donde + ".entorno: se esperaba una lista de nombres");
    for (std::size_t k = 0; k < e.size(); ++k) {
      i.entorno.insert(cadena(e[k], indice(donde + ".entorno", k)));
    }
  }
}

TipoVentana tipoVentana(const json& v, const std::string& donde) {
  if (v == "ajustes") return TipoVentana::ajustes;
  if (v == "permiso") return TipoVentana::permiso;
  rechazar(donde + ": se esperaba \"ajustes\" o \"permiso\"");
}

// A row the user can choose, by its text; the install row by its beginning.
bool esFilaElegible(const std::string& texto) {
  static const char* const kFilas[] = {"Dar permiso de Accesibilidad…", "Ajustes…",
                                       "Buscar actualizaciones…", "Salir"};
  for (const char* f : kFilas) {
    if (texto == f) return true;
  }
  // Whatever follows the prefix is accepted here, since the version is not known while the
  // scenario is read: "Instalar la versión 2.1" passes. The step compares the full text when it
  // plays.
  return texto.starts_with("Instalar la versión ");
}

// Tells the two forms of the step apart by key and returns the matching effect. `terminada` is
// tested first and must stand alone.
Hecho actualizador(const json& v, const std::string& donde) {
  soloClaves(objeto(v, donde), {"encontrada", "enFoco", "terminada"}, donde);
  if (v.contains("terminada")) {
    // The size check refuses `terminada` next to `encontrada`, and comparing with true also
    // refuses `"terminada": false`.
    if (v.size() != 1 || v["terminada"] != true) {
      rechazar(donde + ": se esperaba {\"terminada\": true} solo");
    }
    return [](Corrida& c) { c.e.actualizador.terminar(); };
  }
  if (!v.contains("encontrada")) {
    rechazar(donde + ": se esperaba {\"encontrada\": \"versión\", \"enFoco\": false}");
  }
  std::string version = cadena(v["encontrada"], donde + ".encontrada");
  // An absent `enFoco` counts as false, and the short circuit avoids reading a missing key.
  bool enFoco = v.contains("enFoco") && booleano(v["enFoco"], donde + ".enFoco");
  return [version, enFoco](Corrida& c) { c.e.actualizador.encontrar(version, enFoco); };
}

}  // namespace

Extension extensionApp() {
  Extension x;
  x.secciones["tramola"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    tramolaPropia(e.instancia, v, donde);
  };
  x.secciones["actualizador"] = [](sim::Escritorio& e, const json& v, const std::string& donde) {
    soloClaves(objeto(v, donde), {"automatico"}, donde);
    if (v.contains("automatico")) {
      e.actualizador.automatico = booleano(v["automatico"], donde + ".automatico");
    }
  };
  x.pasos["actualizador"] = [](const json& v, double, const std::string& donde) {
    return actualizador(v, donde);
  };
  x.pasos["menu"] = [](const json& v, double, const std::string& donde) -> Hecho {
    std::string texto = cadena(v, donde);
    // Catches a misspelt row while reading. A valid row that happens not to be in the menu when
    // the step plays is no error: the step then does nothing.
    if (!esFilaElegible(texto)) rechazar(donde + ": no hay una fila \"" + texto + "\" en el menú");
    return [texto](Corrida& c) {
      TramolaApp* app = c.app->tramolaApp();
      for (const auto& f : app->barra().menu) {
        // Looks at the menu as it stands at that moment and takes the first button with exactly
        // this text. Returning at once also means the loop never goes on over the rows after
        // `elegir` has run.
        if (f.tipo == TipoFilaMenu::boton && f.texto == texto) return app->elegir(f.accion);
      }
      // A row not shown at that moment cannot be chosen.
    };
  };
  x.pasos["cerrarVentana"] = [](const json& v, double, const std::string& donde) -> Hecho {
    TipoVentana tipo = tipoVentana(v, donde);
    // Needs `c.ui`, which exists with `"inicio": "app"`.
    return [tipo](Corrida& c) { c.ui->cerrarVentana(tipo); };
  };
  x.pasos["salir"] = [](const json& v, double, const std::string& donde) -> Hecho {
    if (v != true) rechazar(donde + ": se esperaba true");
    // Raises the flag and nothing else; stopping is up to whoever plays the steps.
    return [](Corrida& c) { c.salir = true; };
  };
  x.acciones["pedirPermiso"] = [](const Diccionario& args, const std::string& donde) {
    // Refuses any argument, which is why an empty dictionary can be queued below in place of
    // `args`.
    argumentos(args, donde, {});
    return despachar("pedirPermiso", {}, [](Aplicacion& a) { a.permiso().pedirPermiso(); });
  };
  x.tiposDeLinea = {"barra", "ventana", "alerta", "terminar", "actualizador"};
  return x;
}

}  // namespace tramola::escenario
