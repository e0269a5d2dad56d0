/*
 * Plain string work on slash-separated paths that never looks at the disk; tilde expansion alone
 * needs the platform, which supplies the home folder.
 */
#include "platform/archivos.h"

namespace tramola {

std::string UrlArchivo::texto() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "file://";
  // Read as unsigned so that bytes above 0x7F index kHex correctly; UTF-8 is escaped byte by byte,
  // "ñ" giving "%C3%B1".
  for (unsigned char c : ruta) {
    bool libre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (libre) {
      s += static_cast<char>(c);
    } else {
      s += '%';
      s += kHex[c >> 4];
      s += kHex[c & 0xF];
    }
  }
  if (esCarpeta && (s.empty() || s.back() != '/')) s += '/';
  return s;
}

std::string SistemaArchivos::expandirTilde(std::string_view ruta) const {
  if (ruta == "~") return carpetaPersonal();
  if (ruta.starts_with("~/")) {
    // The part kept from `ruta` starts with its own "/", so "/home/x/" and "~/a" join as
    // "/home/x/a".
    std::string home = carpetaPersonal();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home + std::string(ruta.substr(1));
  }
  return std::string(ruta);
}

std::string_view sinBarraFinal(std::string_view ruta) {
  while (ruta.size() > 1 && ruta.back() == '/') ruta.remove_suffix(1);
  return ruta;
}

std::string_view ultimoComponente(std::string_view ruta) {
  ruta = sinBarraFinal(ruta);
  if (ruta == "/") return ruta;
  auto barra = ruta.rfind('/');
  return barra == std::string_view::npos ? ruta : ruta.substr(barra + 1);
}

}  // namespace tramola
