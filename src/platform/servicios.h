#pragma once

#include <optional>
#include <string>

namespace tramola {

enum class EstadoServicio {
  noRegistrado = 0,
  habilitado = 1,
  requiereAprobacion = 2,
  noEncontrado = 3,
};

struct Error {
  std::string descripcion;
};

// Service registration with the system: the application's own login item.
class ServiciosSistema {
 public:
  virtual ~ServiciosSistema() = default;
  virtual EstadoServicio estadoArranque() = 0;
  // none on success, the error otherwise.
  virtual std::optional<Error> registrarArranque() = 0;
  virtual std::optional<Error> desregistrarArranque() = 0;
};

}  // namespace tramola
