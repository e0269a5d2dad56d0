/*
 * Matches a command's words against the options registered through the chained bandera(),
 * conValor() and palabras(). leer() goes over the words twice, first for the help and then to run
 * the callbacks in the order typed. It stops at the first refusal, and what earlier callbacks
 * changed stays changed.
 */
#include "main/lector_opciones.h"

namespace tramola {

LectorOpciones& LectorOpciones::bandera(std::string nombre, std::function<void()> alVerla) {
  // Only one of the two callbacks is filled in; leer() tells a flag from an option with a value by
  // that.
  opciones_.push_back({std::move(nombre), std::move(alVerla), {}});
  return *this;
}

LectorOpciones& LectorOpciones::conValor(std::string nombre, Lectura alLeer) {
  opciones_.push_back({std::move(nombre), {}, std::move(alLeer)});
  return *this;
}

LectorOpciones& LectorOpciones::palabras(Lectura alLeer, std::size_t libresTras) {
  palabras_ = std::move(alLeer);
  libresTras_ = libresTras;
  return *this;
}

const LectorOpciones::Opcion* LectorOpciones::buscar(const std::string& nombre) const {
  for (const auto& o : opciones_) {
    if (o.nombre == nombre) return &o;
  }
  return nullptr;
}

int LectorOpciones::malUso(std::ostream& err, const std::string& mensaje) const {
  err << programa_ << ": " << mensaje << "\n\n" << uso_;
  return 2;
}

std::optional<int> LectorOpciones::leer(const std::vector<std::string>& args, std::ostream& out,
                                        std::ostream& err) const {
  // The help first, wherever it is: a wrong word before it must not hide it.
  for (const auto& a : args) {
    // After `--`, even "--help" is an ordinary word.
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      out << uso_;
      return 0;
    }
  }
  bool opcionesTerminadas = false;
  std::size_t vistas = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // With `libresTras` at 1, "-1" is an option as the first word but a plain word once another
    // was taken.
    const bool opcion = !opcionesTerminadas && vistas < libresTras_ && a.starts_with('-');
    if (!opcionesTerminadas && a == "--") {
      opcionesTerminadas = true;
      continue;
    }
    if (!opcion) {
      if (!palabras_) return malUso(err, "no lleva argumentos (sobra \"" + a + "\")");
      if (auto error = palabras_(a); !error.empty()) return malUso(err, error);
      ++vistas;
      continue;
    }
    auto igual = a.find('=');
    // The first `=` splits, so "--solo=a=b" carries the value "a=b"; without one, substr() keeps
    // the whole word.
    const Opcion* o = buscar(a.substr(0, igual));
    // A flag refuses a value: "--legible=1" is reported as unknown.
    if (!o || (o->bandera && igual != std::string::npos)) {
      return malUso(err, "opción desconocida \"" + a + "\"" +
                             (palabras_ ? " (para una palabra que empieza con \"-\", poner -- "
                                          "antes)"
                                        : ""));
    }
    if (o->bandera) {
      o->bandera();
      continue;
    }
    std::string valor;
    if (igual != std::string::npos) {
      valor = a.substr(igual + 1);
    } else if (i + 1 < args.size()) {
      // Advancing `i` keeps the value from being read again as a word. At the end of `args` the
      // value stays empty and is reported as missing.
      valor = args[++i];
    }
    if (valor.empty()) return malUso(err, "falta el valor de " + o->nombre);
    if (auto error = o->valor(valor); !error.empty()) return malUso(err, error);
  }
  return std::nullopt;
}

}  // namespace tramola
