#include "backends/linux/dbus/vista_general_linux.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace tramola::linux_ {

std::optional<std::string> buscarPrograma(const std::string& programa) {
  if (programa.find('/') != std::string::npos) return programa;
  const char* path = std::getenv("PATH");
  std::string_view resto = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!resto.empty()) {
    auto fin = resto.find(':');
    std::string carpeta(resto.substr(0, fin));
    resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
    if (carpeta.empty()) continue;
    std::string ruta = carpeta + "/" + programa;
    if (::access(ruta.c_str(), X_OK) == 0) return ruta;
  }
  return std::nullopt;
}

SuperSola superSolaDe(std::string_view escritorio) {
  while (!escritorio.empty()) {
    const auto fin = escritorio.find(':');
    const auto nombre = escritorio.substr(0, fin);
    if (nombre == "GNOME") return SuperSola::vistaGeneral;
    if (nombre == "KDE") return SuperSola::lanzador;
    if (fin == std::string_view::npos) break;
    escritorio.remove_prefix(fin + 1);
  }
  return SuperSola::nada;
}

std::optional<std::vector<std::string>> palabrasDeOrden(std::string_view linea) {
  std::vector<std::string> r;
  std::string palabra;
  bool hayPalabra = false;
  char comilla = 0;
  for (char c : linea) {
    if (comilla) {
      if (c == comilla) {
        comilla = 0;
      } else {
        palabra += c;
      }
    } else if (c == '"' || c == '\'') {
      comilla = c;
      hayPalabra = true;
    } else if (c == ' ' || c == '\t') {
      if (hayPalabra) r.push_back(std::move(palabra));
      palabra.clear();
      hayPalabra = false;
    } else {
      palabra += c;
      hayPalabra = true;
    }
  }
  if (comilla) return std::nullopt;
  if (hayPalabra) r.push_back(std::move(palabra));
  return r;
}

std::optional<std::vector<std::string>> VistaGeneralLinux::ordenPara(bool ventanasApp) const {
  for (const auto& clave :
       {ventanasApp ? claves_.ventanasApp : claves_.vistaGeneral, claves_.vistaGeneral}) {
    auto texto = preferencias_.texto(clave);
    if (!texto) continue;
    auto palabras = palabrasDeOrden(*texto);
    if (palabras && !palabras->empty()) return palabras;
  }
  return std::nullopt;
}

VistaGeneralLinux::Escritorio VistaGeneralLinux::escritorio() {
  if (!bus_) {
    std::string error;
    bus_ = direccionSesion_ ? BusDbus::abrirDireccion(*direccionSesion_, error)
                            : BusDbus::abrir(BusDbus::Cual::sesion, error);
    if (!bus_) return Escritorio::ninguno;
  }
  if (bus_->tieneDueno("org.gnome.Shell")) return Escritorio::gnome;
  if (bus_->tieneDueno("org.kde.kglobalaccel")) return Escritorio::kde;
  // A broken connection answers nothing: open a fresh one next time.
  if (!sd_bus_is_open(bus_->get())) bus_.reset();
  return Escritorio::ninguno;
}

Impedimento VistaGeneralLinux::impedimento(Intencion i) {
  if (i == Intencion::lanzador) {
    if (super_ == SuperSola::vistaGeneral) return Impedimento::delEscritorio;
    if (super_ == SuperSola::lanzador && !ordenPara(false)) return Impedimento::teclaDelEscritorio;
  }
  const bool ventanasApp = i == Intencion::ventanasApp;
  return ordenPara(ventanasApp) || escritorio() != Escritorio::ninguno ? Impedimento::ninguno
                                                                       : Impedimento::sinVista;
}

void VistaGeneralLinux::pedir(bool ventanasApp) {
  if (auto palabras = ordenPara(ventanasApp)) {
    avisado_ = false;
    lanzar(*palabras);
    return;
  }
  switch (escritorio()) {
    case Escritorio::gnome:
      avisado_ = false;
      pedirGnome();
      return;
    case Escritorio::kde:
      avisado_ = false;
      pedirKde(ventanasApp);
      return;
    case Escritorio::ninguno:
      // Asked again at the next request, and said again once something came and went.
      if (!std::exchange(avisado_, true)) {
        registro_.escribir(
            "Tramola: no hay vista de ventanas: ni GNOME Shell ni KDE responden en el bus de "
            "sesión. Para usar otra, configurá la orden que la abre: tramola defaults write " +
            claves_.vistaGeneral + " \"ORDEN ARGUMENTOS\"");
      }
      return;
  }
}

void VistaGeneralLinux::mostrarLanzador() {
  switch (super_) {
    case SuperSola::vistaGeneral:
      if (!std::exchange(avisadoSuper_, true)) {
        registro_.escribir(
            "Tramola: GNOME ya abre su vista general con la tecla Super sola; Tramola no la "
            "repite");
      }
      return;
    case SuperSola::lanzador:
      if (!ordenPara(false)) {
        if (!std::exchange(avisadoSuper_, true)) {
          registro_.escribir(
              "Tramola: en KDE la tecla Super sola abre el lanzador de aplicaciones; Tramola no la "
              "toma. Para que abra otra vista: tramola defaults write " +
              claves_.vistaGeneral + " \"ORDEN ARGUMENTOS\"");
        }
        return;
      }
      break;
    case SuperSola::nada:
      break;
  }
  mostrarVistaGeneral();
}

bool VistaGeneralLinux::lanzar(const std::vector<std::string>& palabras) {
  auto ruta = buscarPrograma(palabras.front());
  std::vector<std::string> args(palabras.begin() + 1, palabras.end());
  if (ruta && procesos_.lanzar(*ruta, args)) return true;
  registro_.escribir("Tramola: no se pudo iniciar la orden de la vista de ventanas \"" +
                     palabras.front() + "\"");
  return false;
}

bool VistaGeneralLinux::pedirGnome() {
  ErrorDbus error;
  int r = sd_bus_set_property(bus_->get(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                              "OverviewActive", &error, "b", 1);
  if (r >= 0) return true;
  registro_.escribir("Tramola: GNOME Shell no abrió la vista general: " + error.texto(r));
  return false;
}

bool VistaGeneralLinux::pedirKde(bool ventanasApp) {
  ErrorDbus error;
  sd_bus_message* respuesta = nullptr;
  int r = sd_bus_call_method(bus_->get(), "org.kde.kglobalaccel", "/component/kwin",
                             "org.kde.kglobalaccel.Component", "invokeShortcut", &error, &respuesta,
                             "s", ventanasApp ? "ExposeClass" : "ExposeAll");
  MensajeDbus m(respuesta);
  if (r >= 0) return true;
  registro_.escribir("Tramola: KWin no abrió la vista de ventanas: " + error.texto(r));
  return false;
}

}  // namespace tramola::linux_
