/*
 * Looks up desktop entries by id, launches them, opens URIs and names the icon of a file, all
 * through GIO. infoDe gives an owning pointer or null, and null makes the lookup methods return
 * none or false. Failed launches end in one log line, whose text comes from mensaje.
 */
#include "backends/linux/gio/espacio_trabajo_gio.h"

#include "backends/linux/gio/gio_comun.h"

namespace tramola::linux_ {
namespace {

using gio::kSufijo;
using gio::nombreDeIcono;
using gio::PtrG;

PtrG<GDesktopAppInfo> infoDe(const std::string& id) {
  if (id.empty()) return nullptr;
  return PtrG<GDesktopAppInfo>(g_desktop_app_info_new((id + std::string(kSufijo)).c_str()));
}

std::string mensaje(GError* error) {
  std::string r = error && error->message ? error->message : "error desconocido";
  // The error is released here, so each caller passes it once and then returns.
  if (error) g_error_free(error);
  return r;
}

}  // namespace

std::optional<std::string> EspacioTrabajoGio::rutaDeApp(const std::string& bundleId) const {
  auto info = infoDe(bundleId);
  if (!info) return std::nullopt;
  const char* ruta = g_desktop_app_info_get_filename(info.get());
  if (!ruta) return std::nullopt;
  // The path belongs to `info`; the copy made here outlives it.
  return std::string(ruta);
}

bool EspacioTrabajoGio::abrirApp(const std::string& bundleId, bool) {
  auto info = infoDe(bundleId);
  // An unknown id returns false without a log line, unlike a launch that GIO refuses.
  if (!info) return false;
  PtrG<GAppLaunchContext> contexto(g_app_launch_context_new());
  GError* error = nullptr;
  if (!g_app_info_launch(G_APP_INFO(info.get()), nullptr, contexto.get(), &error)) {
    registro_.escribir("Tramola: no se pudo abrir la app " + bundleId + ": " + mensaje(error));
    return false;
  }
  return true;
}

bool EspacioTrabajoGio::abrirUrl(const std::string& url) {
  PtrG<GAppLaunchContext> contexto(g_app_launch_context_new());
  GError* error = nullptr;
  // A desktop entry opened as a file is the application it describes.
  if (url.starts_with("file://") && url.ends_with(kSufijo)) {
    gchar* ruta = g_filename_from_uri(url.c_str(), nullptr, nullptr);
    PtrG<GDesktopAppInfo> app(ruta ? g_desktop_app_info_new_from_filename(ruta) : nullptr);
    // GLib allocated the path, so g_free releases it, whether or not an entry came of it; g_free
    // accepts null.
    g_free(ruta);
    // When the entry loads, the outcome of its launch is final: a failure is logged and the
    // default handler is not tried.
    if (app) {
      if (g_app_info_launch(G_APP_INFO(app.get()), nullptr, contexto.get(), &error)) return true;
      registro_.escribir("Tramola: no se pudo abrir " + url + ": " + mensaje(error));
      return false;
    }
  }
  if (!g_app_info_launch_default_for_uri(url.c_str(), contexto.get(), &error)) {
    // GIO says that nothing handles it in English; what is missing is said here.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) {
      // This branch writes its own text and skips mensaje, so it must free the error itself.
      g_error_free(error);
      const bool carpeta = url.starts_with("file://") && url.ends_with('/');
      registro_.escribir("Tramola: no se pudo abrir " + url +
                         (carpeta ? ": no hay ninguna app instalada que abra carpetas (instalá un "
                                    "gestor de archivos)"
                                  : ": no hay ninguna app instalada que lo abra"));
      return false;
    }
    registro_.escribir("Tramola: no se pudo abrir " + url + ": " + mensaje(error));
    return false;
  }
  return true;
}

std::optional<std::string> EspacioTrabajoGio::iconoDeArchivo(const std::string& ruta) const {
  std::string nombre;
  if (ruta.ends_with(kSufijo)) {
    PtrG<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(ruta.c_str()));
    if (app) nombre = nombreDeIcono(g_app_info_get_icon(G_APP_INFO(app.get())));
  } else {
    PtrG<GFile> archivo(g_file_new_for_path(ruta.c_str()));
    PtrG<GFileInfo> info(g_file_query_info(archivo.get(), G_FILE_ATTRIBUTE_STANDARD_ICON,
                                           G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    // `info` is null when the file cannot be queried, for instance because it does not exist;
    // `nombre` then stays empty and the result is none.
    if (info) nombre = nombreDeIcono(g_file_info_get_icon(info.get()));
  }
  if (nombre.empty()) return std::nullopt;
  return nombre;
}

}  // namespace tramola::linux_
