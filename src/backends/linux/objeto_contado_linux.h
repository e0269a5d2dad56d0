#pragma once

#include <memory>
#include <utility>

#include "platform/manija.h"

namespace tramola::linux_ {

// A platform object of the Linux desktop's handles: it goes with its last handle, and `vivas`,
// shared by every object of one facility, counts the handles alive, so that a test can prove an
// action released what it got.
class ObjetoContadoLinux : public ObjetoContado {
 public:
  explicit ObjetoContadoLinux(std::shared_ptr<int> vivas) : vivas_(std::move(vivas)) { ++*vivas_; }
  ObjetoContadoLinux(const ObjetoContadoLinux&) = delete;
  ObjetoContadoLinux& operator=(const ObjetoContadoLinux&) = delete;

  void retener() noexcept final {
    ++cuenta_;
    ++*vivas_;
  }
  void liberar() noexcept final {
    --*vivas_;
    if (--cuenta_ == 0) delete this;
  }

 protected:
  virtual ~ObjetoContadoLinux() = default;

 private:
  int cuenta_ = 1;
  std::shared_ptr<int> vivas_;
};

}  // namespace tramola::linux_
