#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace tramola::linux_ {

// A touchpad the system knows of: its event device and its name.
struct TouchpadPresente {
  std::string ruta;  // /dev/input/eventN
  std::string nombre;
  bool operator==(const TouchpadPresente&) const = default;
};

// Where touchpads are found and how their coming and going is told.
class FuenteTouchpads {
 public:
  virtual ~FuenteTouchpads() = default;
  // Starts finding them; false, with the reason, when it cannot.
  virtual bool iniciar(std::string& error) = 0;
  // The touchpads present now. Any thread.
  virtual std::vector<TouchpadPresente> presentes() = 0;
  // Readable when touchpads were plugged or unplugged (-1: changes are never told); then
  // atenderCambios() brings presentes() up to date. Both on one thread.
  virtual int descriptorCambios() const = 0;
  virtual void atenderCambios() = 0;
};

// The touchpads udev tags ID_INPUT_TOUCHPAD, followed with a udev monitor.
class TouchpadsUdev final : public FuenteTouchpads {
 public:
  TouchpadsUdev() = default;
  ~TouchpadsUdev() override;
  TouchpadsUdev(const TouchpadsUdev&) = delete;
  TouchpadsUdev& operator=(const TouchpadsUdev&) = delete;

  bool iniciar(std::string& error) override;
  std::vector<TouchpadPresente> presentes() override;
  int descriptorCambios() const override;
  void atenderCambios() override;

 private:
  std::vector<TouchpadPresente> enumerar();

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::mutex m_;
  std::vector<TouchpadPresente> presentes_;
};

// Whether a udev input device with these properties is a touchpad event device Tramola reads.
bool esTouchpadEvdev(const char* devnode, const char* idInputTouchpad);

}  // namespace tramola::linux_
