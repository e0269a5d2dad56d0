#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tramola::sim {

// One observable effect of the simulated desktop: when, what kind, and its details.
struct Efecto {
  double t = 0;
  std::string que;
  nlohmann::json campos;  // an object
};

// Everything the simulated desktop saw happen, in order. Also counts live platform handles so a
// test can prove that what was obtained was released.
//
// By default every effect is kept for efectos(), which is what tests want. A long run hands them to
// a sink instead, as they happen, and keeps none.
class Bitacora {
 public:
  using Sumidero = std::function<void(const Efecto&)>;

  // From now on effects go to `sumidero`, one at a time in order, and are not kept.
  void enviarA(Sumidero sumidero);

  void anotar(double t, std::string que, nlohmann::json campos);
  std::vector<Efecto> efectos() const;
  std::vector<Efecto> efectos(std::string_view que) const;
  std::size_t cantidad(std::string_view que) const;

  void nacer(const char* clase);
  void morir(const char* clase);
  int vivos(std::string_view clase) const;

 private:
  mutable std::mutex m_;
  Sumidero sumidero_;
  std::vector<Efecto> efectos_;
  std::map<std::string, int, std::less<>> vivos_;
};

// Member of a simulated platform object: counts it alive from construction to destruction.
class ContadorVida {
 public:
  ContadorVida(Bitacora& b, const char* clase) : b_(b), clase_(clase) { b_.nacer(clase_); }
  ~ContadorVida() { b_.morir(clase_); }
  ContadorVida(const ContadorVida&) = delete;
  ContadorVida& operator=(const ContadorVida&) = delete;

 private:
  Bitacora& b_;
  const char* clase_;
};

}  // namespace tramola::sim
