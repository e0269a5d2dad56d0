#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registro_sistema.h"

namespace tramola::posix::prueba {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    const char* base = std::getenv("TMPDIR");
    std::string plantilla = std::string(base && *base ? base : "/tmp") + "/tramola-prueba-XXXXXX";
    if (::mkdtemp(plantilla.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    ruta_ = plantilla;
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    std::filesystem::remove_all(ruta_, ec);
  }
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
  const std::string& ruta() const { return ruta_; }

 private:
  std::string ruta_;
};

// Sets an environment variable (none unsets it) for the life of the object.
class VariableEntorno {
 public:
  VariableEntorno(const char* nombre, const std::optional<std::string>& valor) : nombre_(nombre) {
    if (const char* v = std::getenv(nombre)) antes_ = v;
    if (valor) {
      ::setenv(nombre, valor->c_str(), 1);
    } else {
      ::unsetenv(nombre);
    }
  }
  ~VariableEntorno() {
    if (antes_) {
      ::setenv(nombre_.c_str(), antes_->c_str(), 1);
    } else {
      ::unsetenv(nombre_.c_str());
    }
  }
  VariableEntorno(const VariableEntorno&) = delete;
  VariableEntorno& operator=(const VariableEntorno&) = delete;

 private:
  std::string nombre_;
  std::optional<std::string> antes_;
};

inline std::optional<std::string> leerArchivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A plain, non-atomic write, as a person editing the file by hand would do it.
inline void escribirArchivo(const std::string& ruta, const std::string& texto) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << texto;
}

// The names in `carpeta`, sorted.
inline std::vector<std::string> nombresEn(const std::string& carpeta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(carpeta, ec)) {
    r.push_back(e.path().filename().string());
  }
  std::sort(r.begin(), r.end());
  return r;
}

class RegistroMemoria final : public RegistroSistema {
 public:
  void escribir(std::string_view linea) override { lineas.emplace_back(linea); }
  std::vector<std::string> lineas;
};

}  // namespace tramola::posix::prueba
