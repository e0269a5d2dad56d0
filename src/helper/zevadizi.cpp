/*
 * Turns snapshots of the machine and the client's settings into a power action, and carries out
 * only changes of action. Ticks and new settings go through revisar, which takes a snapshot, has
 * DecisionTapa decide and passes the result to aplicar; start-up, stop and the client's
 * disconnection call aplicar directly with normal. Those paths share ultima_, which filters
 * repeats and is the action the status line reports. Taking a snapshot also changes state: it
 * starts or clears the closed-lid countdown and may refresh the cached system minutes, so a mere
 * status request does that too.
 */
#include "helper/zevadizi.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace tramola {
namespace {

// Clamped as the protocol says: a limit below one minute means no limit, a cut beyond 90 % is 90 %.
std::int64_t minutos(std::int64_t m) {
  return m < 1 ? 0 : m;
}
// The result stays within 0 to 90: -5 gives 0 and 95 gives 90.
std::int64_t corte(std::int64_t c) {
  return c < 1 ? 0 : (c > 90 ? 90 : c);
}

}  // namespace

std::int64_t enteroTruncado(double x) {
  // NaN compares false with both bounds below, so without this test it would reach the cast, whose
  // result is then undefined.
  if (std::isnan(x)) return 0;
  // 2^63 is exact in a double; anything at or past it does not fit.
  constexpr double kTope = 9223372036854775808.0;
  if (x >= kTope) return std::numeric_limits<std::int64_t>::max();
  if (x <= -kTope) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(x));
}

std::string marcaIso8601(double segundos2001) {
  // Floor, not truncation, keeps instants before 1970 in their own second: -0.5 becomes -1, which
  // prints as 23:59:59 of the day before.
  double unix = std::floor(segundos2001 + kSegundos1970a2001);
  std::time_t t = std::isfinite(unix) ? static_cast<std::time_t>(unix) : 0;
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "1970-01-01T00:00:00Z";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string motivoDeEntrada(const EntradaTapa& e) {
  std::string s = e.tapaCerrada ? "tapa cerrada, " : "tapa abierta, ";
  s += e.enchufada ? "enchufada" : "batería " + std::to_string(e.bateria) + " %";
  s += ", sin uso " + std::to_string(enteroTruncado(e.segundosSinUso)) + " s";
  return s;
}

Zevadizi::Zevadizi(FacilidadesZevadizi f) : f_(f) {}

void Zevadizi::arrancar() {
  // ultima_ is still empty on a first start, so this call gets past the repeat check and really
  // issues the command.
  aplicar(AccionTapa::normal, "arranque");
  std::weak_ptr<Zevadizi*> debil = yo_;
  f_.cola.publicarTras(kPrimeraRevision, [debil] {
    auto yo = debil.lock();
    if (!yo) return;
    Zevadizi& z = **yo;
    z.revisar();
    // The repeating timer is created after the first review, so reviews fall due about 5, 25 and
    // 45 seconds after start-up.
    z.reloj_ = z.f_.cola.temporizadorRepetido(kIntervaloRevision, [&z] { z.revisar(); });
  });
}

void Zevadizi::detener(std::string_view como) {
  aplicar(AccionTapa::normal, "zevadizi se detiene");
  anotar("zevadizi detenido (" + std::string(como) + ")");
}

void Zevadizi::revisar() {
  auto entrada = leerEntrada();
  aplicar(DecisionTapa::decidir(entrada), motivoDeEntrada(entrada));
}

void Zevadizi::aplicar(AccionTapa accion, std::string_view motivo) {
  // A failed command is not retried until the decision changes (the logind inhibitor retries on
  // its own); the status line tells the application that it failed.
  if (ultima_ == accion) return;
  ultima_ = accion;
  switch (accion) {
    case AccionTapa::normal:
      f_.mandos.desactivarReposo(false);
      break;
    case AccionTapa::despierta:
      f_.mandos.desactivarReposo(true);
      break;
    case AccionTapa::dormirYa:
      f_.mandos.desactivarReposo(false);
      f_.mandos.dormirAhora();
      // A machine that wakes with the lid still closed starts a new countdown.
      cerradaDesde_.reset();
      break;
  }
  anotar(std::string(valorCrudo(accion)) + " (" + std::string(motivo) + ")");
}

std::string Zevadizi::textoEstado() {
  // The readings are fresh but the action is the last one applied, so the two can disagree until
  // the next review.
  auto e = leerEntrada();
  LineaEstado l;
  l.activo = e.activo;
  l.accion = ultima_;
  l.tapaCerrada = e.tapaCerrada;
  l.enchufada = e.enchufada;
  l.bateria = e.bateria;
  l.sinUso = enteroTruncado(e.segundosSinUso);
  l.sistema = e.minutosSistema;
  l.otraApp = e.otraAppPideDespierta;
  l.bateriaMin = minutosBateria_;
  l.enchufeMin = minutosEnchufada_;
  l.corte = bateriaMinima_;
  l.controlaReposo = f_.mandos.controlaReposo();
  return textoLineaEstado(l);
}

void Zevadizi::anotar(std::string_view texto) {
  f_.diario.agregar(marcaIso8601(f_.reloj.ahora()), texto);
}

EntradaTapa Zevadizi::leerEntrada() {
  EntradaTapa e;
  e.tapaCerrada = f_.lecturas.leerTapaCerrada();
  double ahora = f_.reloj.monotonico();
  if (!e.tapaCerrada) {
    cerradaDesde_.reset();
  } else if (!cerradaDesde_) {
    // The countdown runs from the first snapshot that sees the lid closed, not from the closing
    // itself: closed at 21 s and seen at 25 s, it stands at 20 s in a snapshot at 45 s.
    cerradaDesde_ = ahora;
  }
  auto energia = f_.lecturas.leerEnergia();
  e.enchufada = energia.enchufada;
  e.bateria = energia.bateria;
  // activo_ outlives a disconnection but has no effect without a client; the next client inherits
  // it until it sends its own settings.
  e.activo = activo_ && cliente_ != nullptr;
  e.segundosDesdeCierre = cerradaDesde_ ? ahora - *cerradaDesde_ : 0;
  e.segundosSinUso = f_.lecturas.leerSegundosSinUso();
  e.minutosBateria = minutosBateria_;
  e.minutosEnchufada = minutosEnchufada_;
  e.bateriaMinima = bateriaMinima_;
  e.minutosSistema = leerMinutosSistema(e.enchufada);
  e.otraAppPideDespierta = f_.lecturas.leerOtraAppPideDespierta();
  return e;
}

std::int64_t Zevadizi::leerMinutosSistema(bool enchufada) {
  double ahora = f_.reloj.monotonico();
  // A change of power source forces a new reading at once; otherwise one taken 299 s ago is reused
  // and one 300 s old is not.
  if (ultimoSistema_ && ultimoSistema_->enchufada == enchufada &&
      ahora - ultimoSistema_->cuando < kVigenciaMinutosSistema) {
    return ultimoSistema_->minutos;
  }
  // A fallback is kept as long as a reading would be.
  std::int64_t m = f_.lecturas.minutosSistema(enchufada).value_or(enchufada ? 10 : 2);
  ultimoSistema_ = UltimoSistema{ahora, enchufada, m};
  return m;
}

void Zevadizi::configurar(bool activo, std::int64_t minutosBateria, std::int64_t minutosEnchufada,
                          std::int64_t bateriaMinima, Respuesta respuesta) {
  activo_ = activo;
  minutosBateria_ = minutos(minutosBateria);
  minutosEnchufada_ = minutos(minutosEnchufada);
  bateriaMinima_ = corte(bateriaMinima);
  // Runs after all four settings are stored and before the reply, so the status sent back already
  // carries the action they led to.
  revisar();
  if (respuesta) respuesta(textoEstado());
}

void Zevadizi::estado(Respuesta respuesta) {
  if (respuesta) respuesta(textoEstado());
}

void Zevadizi::aceptar(std::shared_ptr<ClienteZevadizi> cliente) {
  if (cliente_) cliente_->invalidar();
  cliente_ = std::move(cliente);
}

void Zevadizi::desconectado(const ClienteZevadizi& cliente) {
  // Compared by address, so a late close from a replaced connection cannot end the current
  // client's session.
  if (cliente_.get() != &cliente) return;
  // Kept alive until the end of this call: the caller may be the connection itself.
  auto ultimo = std::move(cliente_);
  cliente_.reset();
  aplicar(AccionTapa::normal, "Tramola se desconectó");
}

}  // namespace tramola
