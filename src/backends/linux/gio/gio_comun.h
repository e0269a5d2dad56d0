#pragma once

// What the GIO facilities share: owning pointers to GObjects and the name of an icon. Include
// only from .cpp files: it brings GIO's headers.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>
#include <string>
#include <string_view>

namespace tramola::linux_::gio {

struct SoltarG {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using PtrG = std::unique_ptr<T, SoltarG>;

inline constexpr std::string_view kSufijo = ".desktop";

// A desktop-file id without its ".desktop": how Tramola names applications on Linux.
inline std::string sinSufijo(std::string id) {
  if (id.ends_with(kSufijo)) id.resize(id.size() - kSufijo.size());
  return id;
}

// An icon-theme name, or the path of an image file; empty when there is none.
inline std::string nombreDeIcono(GIcon* icono) {
  if (!icono) return {};
  if (G_IS_THEMED_ICON(icono)) {
    const gchar* const* nombres = g_themed_icon_get_names(G_THEMED_ICON(icono));
    return nombres && nombres[0] ? nombres[0] : "";
  }
  if (G_IS_FILE_ICON(icono)) {
    gchar* ruta = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icono)));
    std::string r = ruta ? ruta : "";
    g_free(ruta);
    return r;
  }
  gchar* texto = g_icon_to_string(icono);
  std::string r = texto ? texto : "";
  g_free(texto);
  return r;
}

}  // namespace tramola::linux_::gio
