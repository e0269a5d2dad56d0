/*
 * Keeps a list of touchpad event nodes, sorted by path, from a udev scan and then from monitor
 * events. iniciar() must succeed first; after that the owner waits on descriptorCambios() and
 * calls atenderCambios() when it is readable. The mutex guards only the list, which presentes()
 * returns as a copy, so other threads can ask for it meanwhile.
 */
#include "backends/linux/evdev/touchpads_udev.h"

#include <libudev.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tramola::linux_ {
namespace {

TouchpadPresente presente(udev_device* d) {
  TouchpadPresente t;
  t.ruta = udev_device_get_devnode(d);
  // The name lives on the parent input device, the one without a node.
  if (udev_device* padre = udev_device_get_parent(d)) {
    if (const char* n = udev_device_get_sysattr_value(padre, "name")) t.nombre = n;
  }
  return t;
}

bool esTouchpad(udev_device* d) {
  return esTouchpadEvdev(udev_device_get_devnode(d),
                         udev_device_get_property_value(d, "ID_INPUT_TOUCHPAD"));
}

}  // namespace

// The tag alone is not enough, since udev may expose one touchpad through several nodes:
// /dev/input/event5 passes, /dev/input/mouse0 does not. Either pointer may be null, which gives
// false.
bool esTouchpadEvdev(const char* devnode, const char* idInputTouchpad) {
  return devnode && std::string_view(devnode).starts_with("/dev/input/event") && idInputTouchpad &&
         std::strcmp(idInputTouchpad, "1") == 0;
}

TouchpadsUdev::~TouchpadsUdev() {
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

bool TouchpadsUdev::iniciar(std::string& error) {
  if (udev_) return true;
  udev_ = udev_new();
  if (!udev_) {
    error = "no se pudo abrir udev";
    return false;
  }
  // Subscribed before the first listing, so that nothing plugged in between goes unseen.
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (monitor_) {
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "input", nullptr);
    // Losing the monitor is not a failure: the scan still fills the list, and descriptorCambios()
    // returns -1.
    if (udev_monitor_enable_receiving(monitor_) < 0) {
      udev_monitor_unref(monitor_);
      monitor_ = nullptr;
    }
  }
  auto lista = enumerar();
  // The scan runs before locking, so readers wait only for the move.
  std::lock_guard l(m_);
  presentes_ = std::move(lista);
  return true;
}

std::vector<TouchpadPresente> TouchpadsUdev::enumerar() {
  std::vector<TouchpadPresente> r;
  udev_enumerate* e = udev_enumerate_new(udev_);
  if (!e) return r;
  udev_enumerate_add_match_subsystem(e, "input");
  udev_enumerate_add_match_property(e, "ID_INPUT_TOUCHPAD", "1");
  udev_enumerate_scan_devices(e);
  for (udev_list_entry* i = udev_enumerate_get_list_entry(e); i; i = udev_list_entry_get_next(i)) {
    udev_device* d = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(i));
    // A device can vanish between the scan and this lookup.
    if (!d) continue;
    if (esTouchpad(d)) r.push_back(presente(d));
    udev_device_unref(d);
  }
  udev_enumerate_unref(e);
  // The order is textual: event10 comes before event2.
  std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.ruta < b.ruta; });
  return r;
}

std::vector<TouchpadPresente> TouchpadsUdev::presentes() {
  std::lock_guard l(m_);
  return presentes_;
}

int TouchpadsUdev::descriptorCambios() const {
  return monitor_ ? udev_monitor_get_fd(monitor_) : -1;
}

// Needs a live monitor, so call it only when descriptorCambios() is not negative. It drains the
// queued changes.
void TouchpadsUdev::atenderCambios() {
  while (udev_device* d = udev_monitor_receive_device(monitor_)) {
    const char* accion = udev_device_get_action(d);
    const char* nodo = udev_device_get_devnode(d);
    if (accion && nodo) {
      std::lock_guard l(m_);
      // Erasing first keeps a node from being listed twice when it is announced again, and drops
      // one whose change took away its touchpad tag.
      std::erase_if(presentes_, [&](const auto& t) { return t.ruta == nodo; });
      if (std::strcmp(accion, "remove") != 0 && esTouchpad(d)) {
        presentes_.push_back(presente(d));
        std::sort(presentes_.begin(), presentes_.end(),
                  [](const auto& a, const auto& b) { return a.ruta < b.ruta; });
      }
    }
    udev_device_unref(d);
  }
}

}  // namespace tramola::linux_
