/*
 * Turns GIO's desktop entries into AppInstalada records. The three lookups differ in how they
 * reach an entry (the whole list, a path or an id) and all end in describir, which copies the
 * strings out while the GIO object is still held.
 */
#include "backends/linux/gio/catalogo_apps_gio.h"

#include <algorithm>

#include "backends/linux/gio/gio_comun.h"

namespace tramola::linux_ {
namespace {

AppInstalada describir(GDesktopAppInfo* d, const std::string& idPorOmision) {
  GAppInfo* info = G_APP_INFO(d);
  AppInstalada a;
  const char* archivo = g_desktop_app_info_get_filename(d);
  a.ruta = archivo ? archivo : "";
  const char* id = g_app_info_get_id(info);
  // The fallback id serves entries loaded from a path; the name below falls back in turn on the id
  // chosen here.
  a.bundleId = id ? gio::sinSufijo(id) : idPorOmision;
  const char* nombre = g_app_info_get_name(info);
  a.nombre = nombre ? nombre : a.bundleId;
  std::string icono = gio::nombreDeIcono(g_app_info_get_icon(info));
  if (!icono.empty()) a.icono = std::move(icono);
  return a;
}

}  // namespace

std::vector<AppInstalada> CatalogoAppsGio::apps() const {
  std::vector<AppInstalada> r;
  GList* todas = g_app_info_get_all();
  for (GList* l = todas; l; l = l->next) {
    auto* info = static_cast<GAppInfo*>(l->data);
    if (!G_IS_DESKTOP_APP_INFO(info) || !g_app_info_should_show(info)) continue;
    r.push_back(describir(G_DESKTOP_APP_INFO(info), {}));
  }
  g_list_free_full(todas, g_object_unref);
  // Names compare byte by byte, so "Zoom" comes before "archivos"; entries with equal names keep
  // GIO's order.
  std::stable_sort(r.begin(), r.end(), [](const AppInstalada& a, const AppInstalada& b) {
    return a.nombre < b.nombre;
  });
  return r;
}

std::optional<AppInstalada> CatalogoAppsGio::app(const std::string& ruta) const {
  gio::PtrG<GDesktopAppInfo> d(g_desktop_app_info_new_from_filename(ruta.c_str()));
  if (!d || !g_app_info_should_show(G_APP_INFO(d.get()))) return std::nullopt;
  // Read from a path, an entry has no id of its own: its file name says it.
  const std::string archivo = ruta.substr(ruta.rfind('/') + 1);
  // "/usr/share/applications/org.gnome.Nautilus.desktop" yields the id "org.gnome.Nautilus".
  return describir(d.get(), gio::sinSufijo(archivo));
}

std::optional<AppInstalada> CatalogoAppsGio::appDeId(const std::string& id) const {
  // An empty id would otherwise look up a file called just ".desktop".
  if (id.empty()) return std::nullopt;
  gio::PtrG<GDesktopAppInfo> d(g_desktop_app_info_new((id + ".desktop").c_str()));
  if (!d) return std::nullopt;
  return describir(d.get(), id);
}

}  // namespace tramola::linux_
