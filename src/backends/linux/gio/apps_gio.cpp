/*
 * Finds the desktop entry behind a window, and launches applications or opens URIs through GIO.
 * Direct lookups go through infoDe, which builds the file name from an id; idDe falls back on
 * apps_, a cached copy of what appsGio reads, when no id fits. The launching methods hand a failed
 * call's GError to mensaje, which turns it into log text and frees it. Strings lent by GIO objects
 * are copied before the owning pointer lets go.
 */
#include "backends/linux/gio/apps_gio.h"

#include <unistd.h>

#include <cctype>
#include <chrono>

#include "backends/linux/gio/gio_comun.h"

namespace tramola::linux_ {
namespace {

using gio::kSufijo;
using gio::nombreDeIcono;
using gio::PtrG;
using gio::sinSufijo;

std::string minusculas(std::string s) {
  // std::tolower is undefined for negative values, which a plain char holding a UTF-8 byte can be;
  // hence the cast to unsigned char.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool igualesSinMayusculas(const std::string& a, const std::string& b) {
  // Two empty strings do not count as equal: an entry without StartupWMClass would otherwise match
  // any window that gives no class.
  return !a.empty() && minusculas(a) == minusculas(b);
}

PtrG<GDesktopAppInfo> infoDe(const std::string& id) {
  if (id.empty()) return nullptr;
  return PtrG<GDesktopAppInfo>(g_desktop_app_info_new((id + std::string(kSufijo)).c_str()));
}

// Takes ownership of the error: the text is copied first, then the error is freed, so the caller
// must not touch it afterwards. A null error gives the generic text.
std::string mensaje(GError* error) {
  std::string r = error && error->message ? error->message : "error desconocido";
  if (error) g_error_free(error);
  return r;
}

double ahora() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string ejecutableDeProceso(std::int32_t pid) {
  if (pid <= 0) return {};
  char ruta[4096];
  const std::string enlace = "/proc/" + std::to_string(pid) + "/exe";
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t n = ::readlink(enlace.c_str(), ruta, sizeof ruta - 1);
  if (n <= 0) return {};
  std::string r(ruta, static_cast<std::size_t>(n));
  return r.substr(r.rfind('/') + 1);
}

std::vector<AppGio> appsGio() {
  std::vector<AppGio> r;
  GList* todas = g_app_info_get_all();
  for (GList* l = todas; l; l = l->next) {
    auto* info = static_cast<GAppInfo*>(l->data);
    if (!G_IS_DESKTOP_APP_INFO(info)) continue;
    auto* d = G_DESKTOP_APP_INFO(info);
    AppGio a;
    const char* id = g_app_info_get_id(info);
    a.id = sinSufijo(id ? id : "");
    const char* nombre = g_app_info_get_name(info);
    a.nombre = nombre ? nombre : a.id;
    const char* archivo = g_desktop_app_info_get_filename(d);
    a.archivo = archivo ? archivo : "";
    const char* clase = g_desktop_app_info_get_startup_wm_class(d);
    a.claseVentana = clase ? clase : "";
    const char* ejecutable = g_app_info_get_executable(info);
    a.ejecutable = ejecutable ? ejecutable : "";
    // "/usr/bin/foo" becomes "foo". Without a slash rfind gives npos, and npos + 1 wraps to 0,
    // which keeps the whole string.
    a.ejecutable = a.ejecutable.substr(a.ejecutable.rfind('/') + 1);
    if (!a.id.empty()) r.push_back(std::move(a));
  }
  g_list_free_full(todas, g_object_unref);
  return r;
}

std::optional<std::string> AppsGio::idDe(const SenasApp& senas) const {
  if (infoDe(senas.id)) return senas.id;
  const std::string ejecutable = ejecutableDeProceso(senas.pid);
  for (const auto& n : {senas.clase, senas.instancia, ejecutable}) {
    // A class "Firefox" is tried as "Firefox.desktop" and then as "firefox.desktop"; empty signs
    // fall out in infoDe.
    for (const auto& v : {n, minusculas(n)}) {
      if (infoDe(v)) return v;
    }
  }
  // By what the entries say of their windows and programs.
  auto buscar = [&]() -> std::optional<std::string> {
    // Two separate passes, so that a window class found anywhere in the list wins over a program
    // name found earlier in it.
    for (const auto& a : apps_) {
      if (igualesSinMayusculas(a.claseVentana, senas.clase) ||
          igualesSinMayusculas(a.claseVentana, senas.instancia)) {
        return a.id;
      }
    }
    for (const auto& a : apps_) {
      // The empty check matters because `ejecutable` is empty too when the process cannot be read,
      // and the two would match.
      if (!a.ejecutable.empty() &&
          (a.ejecutable == ejecutable || a.ejecutable == senas.instancia)) {
        return a.id;
      }
    }
    return std::nullopt;
  };
  if (auto id = buscar()) return id;
  // The cached list has just failed. With kReleer at 10, a miss 4 seconds after the last reading
  // returns none, while one after 11 seconds reads the entries again and repeats the search. A hit
  // in the cache never causes a reading.
  if (appsLeidas_ < 0 || ahora() - appsLeidas_ > kReleer) {
    apps_ = appsGio();
    appsLeidas_ = ahora();
    return buscar();
  }
  return std::nullopt;
}

std::optional<std::string> AppsGio::nombreDe(const std::string& id) const {
  auto info = infoDe(id);
  if (!info) return std::nullopt;
  const char* n = g_app_info_get_name(G_APP_INFO(info.get()));
  return n ? std::optional<std::string>(n) : std::nullopt;
}

std::optional<std::string> AppsGio::rutaDeApp(const std::string& id) const {
  auto info = infoDe(id);
  if (!info) return std::nullopt;
  const char* ruta = g_desktop_app_info_get_filename(info.get());
  if (!ruta) return std::nullopt;
  return std::string(ruta);
}

bool AppsGio::lanzar(const std::string& id) {
  auto info = infoDe(id);
  if (!info) return false;
  PtrG<GAppLaunchContext> contexto(g_app_launch_context_new());
  GError* error = nullptr;
  if (!g_app_info_launch(G_APP_INFO(info.get()), nullptr, contexto.get(), &error)) {
    registro_.escribir("Tramola: no se pudo abrir la app " + id + ": " + mensaje(error));
    return false;
  }
  return true;
}

bool AppsGio::abrirUrl(const std::string& url) {
  PtrG<GAppLaunchContext> contexto(g_app_launch_context_new());
  // GLib needs this null at the start of each call that may set it. Both calls below can share it
  // because a failed first launch returns before the second is reached.
  GError* error = nullptr;
  // A desktop entry opened as a file is the application it describes.
  if (url.starts_with("file://") && url.ends_with(kSufijo)) {
    gchar* ruta = g_filename_from_uri(url.c_str(), nullptr, nullptr);
    // A URI that cannot be turned into a path, or a file that is no loadable entry, leaves `app`
    // null and goes on to the default handler.
    PtrG<GDesktopAppInfo> app(ruta ? g_desktop_app_info_new_from_filename(ruta) : nullptr);
    g_free(ruta);
    if (app) {
      if (g_app_info_launch(G_APP_INFO(app.get()), nullptr, contexto.get(), &error)) return true;
      registro_.escribir("Tramola: no se pudo abrir " + url + ": " + mensaje(error));
      return false;
    }
  }
  if (!g_app_info_launch_default_for_uri(url.c_str(), contexto.get(), &error)) {
    // GIO says that nothing handles it in English; what is missing is said here.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) {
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

std::optional<std::string> AppsGio::iconoDeArchivo(const std::string& ruta) const {
  std::string nombre;
  if (ruta.ends_with(kSufijo)) {
    PtrG<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(ruta.c_str()));
    // An entry shows its application's icon, not that of its file type; if it cannot be loaded
    // there is no fallback and the result is none.
    if (app) nombre = nombreDeIcono(g_app_info_get_icon(G_APP_INFO(app.get())));
  } else {
    PtrG<GFile> archivo(g_file_new_for_path(ruta.c_str()));
    PtrG<GFileInfo> info(g_file_query_info(archivo.get(), G_FILE_ATTRIBUTE_STANDARD_ICON,
                                           G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (info) nombre = nombreDeIcono(g_file_info_get_icon(info.get()));
  }
  if (nombre.empty()) return std::nullopt;
  return nombre;
}

}  // namespace tramola::linux_
