#pragma once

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
class Bitacora {
 public:
  void anotar(double t, std::string que, nlohmann::json campos);
  std::vector<Efecto> efectos() const;
  std::vector<Efecto> efectos(std::string_view que) const;
  std::size_t cantidad(std::string_view que) const;

  void nacer(const char* clase);
  void morir(const char* clase);
  int vivos(std::string_view clase) const;

 private:
  mutable std::mutex m_;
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
