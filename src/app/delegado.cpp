#include "app/delegado.h"

#include <charconv>

#include "ajustes/esquema_ajustes.h"
#include "app/actualizaciones.h"

namespace tramola {
namespace {

// Shortest form that reads back the same, with at least one decimal ("460.0").
std::string numeroVentana(double d) {
  char buf[64];
  auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, ec == std::errc() ? fin : buf);
  // Whole numbers come out of to_chars without a point, so 460 becomes "460" and then "460.0". A
  // text with an exponent, such as "1e+05" for 100000, and "inf" or "nan" are left as they are.
  if (s.find_first_of(".eEna") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string lineaVentana(const std::string& titulo, const EstadoVentana& e) {
  const Rect& m = e.marco;
  return "Tramola: ventana \"" + titulo + "\" (" + numeroVentana(m.x) + ", " + numeroVentana(m.y) +
         ", " + numeroVentana(m.ancho) + ", " + numeroVentana(m.alto) +
         ") visible=" + (e.visible ? "true" : "false");
}

Delegado::Delegado(AlmacenPreferencias& preferencias, const InstanciaApp& instancia,
                   PermisoAccesibilidad& permiso, RegistroSistema& registro, InterfazUsuario& ui,
                   PasosArranque pasos)
    : preferencias_(preferencias),
      instancia_(instancia),
      permiso_(permiso),
      registro_(registro),
      ui_(ui),
      pasos_(std::move(pasos)) {}

bool Delegado::alTerminarDeArrancar() {
  registrarValoresPorOmision(preferencias_);
  if (instancia_.hayVariableEntorno(Actualizaciones::kVariableTest)) return false;
  bool sinMotor = preferencias_.booleano(ajuste::TRSinMotor.clave);
  // Two engines would each take the taps and act twice on every key. The check is skipped with
  // the engine, so that a copy without it can run beside the real one.
  if (!sinMotor && hayOtraCopia(instancia_)) {
    // What the user wanted of a second start is the application: the running copy's window.
    if (pasos_.abrirAjustesDeLaOtraCopia && pasos_.abrirAjustesDeLaOtraCopia()) {
      cedio_ = true;
      registro_.escribir(kLineaOtraCopia);
      ui_.terminar();
      return false;
    }
    ui_.mostrarAlerta(kMensajeOtraCopia, informeOtraCopia_);
    ui_.terminar();
    return false;
  }
  if (!sinMotor) pasos_.arrancarMotor();
  pasos_.iniciarBloqMayus();
  pasos_.actualizarTapa();
  pasos_.crearActualizaciones();
  registro_.escribir(std::string("Tramola: arrancó (permiso: ") +
                     (permiso_.concedido() ? "sí" : "no") + ")");
  if (!preferencias_.booleano(ajuste::yaRegistroArranque.clave)) {
    // Set first: a failing registration is not retried at every launch.
    preferencias_.escribir(ajuste::yaRegistroArranque.clave, Valor(true));
    pasos_.cambiarArranque(true);
  }
  if (permiso_.concedido()) {
    if (!preferencias_.booleano(ajuste::yaAbrioAjustes.clave)) mostrarVentanaAjustes();
  } else {
    mostrarVentanaPermiso();
  }
  return true;
}

void Delegado::alTerminar() {
  // Called without checking whether the engine was started, so the step has to accept an engine
  // that never ran.
  pasos_.detenerMotor();
}

void Delegado::mostrarVentanaAjustes() {
  preferencias_.escribir(ajuste::yaAbrioAjustes.clave, Valor(true));
  mostrarVentana(TipoVentana::ajustes, kAjustes, ventanaAjustes_);
}

void Delegado::mostrarVentanaPermiso() {
  // The pointer from c_str() is used only during this call; tituloPermiso_ must not change
  // meanwhile.
  mostrarVentana(TipoVentana::permiso, {tituloPermiso_.c_str(), kPermiso.contenido},
                 ventanaPermiso_);
}

// `creada` refers to the member flag of that window and is not reset here, so a closed window is
// shown again rather than created twice. The title reaches the window only at creation.
void Delegado::mostrarVentana(TipoVentana tipo, const DatosVentana& datos, bool& creada) {
  if (!creada) {
    ui_.crearVentana(tipo, datos.titulo, datos.contenido);
    creada = true;
  }
  registro_.escribir(lineaVentana(datos.titulo, ui_.mostrarVentana(tipo)));
}

}  // namespace tramola
