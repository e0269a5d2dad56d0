#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lid/accion_tapa.h"

// What the application and its helper daemon agree on: the service names, the two operations,
// the status line that answers both, and the request lines that carry them over a stream.
namespace tramola {

inline constexpr std::string_view kZevadiziServicio = "com.quorvane.Tramola.zevadizi";
inline constexpr std::string_view kZevadiziPlist = "com.quorvane.Tramola.zevadizi.plist";

// The helper's two operations. Each answers exactly once, through `respuesta`, with the status
// line.
class ZevadiziTapa {
 public:
  using Respuesta = std::function<void(std::string linea)>;
  virtual ~ZevadiziTapa() = default;
  virtual void configurar(bool activo, std::int64_t minutosBateria, std::int64_t minutosEnchufada,
                          std::int64_t bateriaMinima, Respuesta respuesta) = 0;
  virtual void estado(Respuesta respuesta) = 0;
};

// The values of a status line, in its order: eleven always, and a twelfth only while the helper
// cannot change the system's sleep.
struct LineaEstado {
  bool activo = false;
  std::optional<AccionTapa> accion;  // none before any action was applied ("-")
  bool tapaCerrada = false;
  bool enchufada = true;
  std::int64_t bateria = 100;
  std::int64_t sinUso = 0;  // whole seconds
  std::int64_t sistema = 0;
  bool otraApp = false;
  std::int64_t bateriaMin = 0;
  std::int64_t enchufeMin = 0;
  std::int64_t corte = 0;
  // False while the helper's power commands cannot act (no power service, or it refused): the
  // machine then sleeps as it always does, whatever `accion` says. Written only when false, as
  // "controlaReposo=false" after the eleven pairs.
  bool controlaReposo = true;

  bool operator==(const LineaEstado&) const = default;
};

// One line without a line feed: "activo=true accion=despierta tapa=cerrada … corte=20", with
// " controlaReposo=false" at its end while the helper cannot change the system's sleep.
std::string textoLineaEstado(const LineaEstado& l);
// The line back, exactly as textoLineaEstado writes it; none for anything else.
std::optional<LineaEstado> leerLineaEstado(std::string_view linea);

// A request line on the helper's stream, at most this many bytes with its line feed.
inline constexpr std::size_t kLargoMaximoPedido = 256;

struct PedidoZevadizi {
  enum class Tipo { configurar, estado };
  Tipo tipo = Tipo::estado;
  bool activo = false;
  std::int64_t minutosBateria = 0;
  std::int64_t minutosEnchufada = 0;
  std::int64_t bateriaMinima = 0;

  bool operator==(const PedidoZevadizi&) const = default;
};

// "configurar <activo 0|1> <minutosBateria> <minutosEnchufada> <bateriaMinima>" or "estado",
// without the line feed; fields separated by exactly one space, integers in decimal within 64
// bits. None for anything else.
std::optional<PedidoZevadizi> leerPedido(std::string_view linea);
// The request as a line, without the line feed.
std::string textoPedido(const PedidoZevadizi& p);

// An optional sign and decimal digits only, within 64 bits; none for anything else.
std::optional<std::int64_t> enteroDecimal(std::string_view s);

}  // namespace tramola
