#pragma once

#include <functional>
#include <memory>

#include "lid/protocolo_zevadizi.h"
#include "platform/servicios.h"

namespace tramola {

// One connection from the application to its helper daemon. Every callback runs on the main
// queue, and none runs once the connection is destroyed (destroying it from inside one is
// allowed).
class ConexionZevadizi {
 public:
  virtual ~ConexionZevadizi() = default;
  // The helper's remote object, or none when the connection cannot give one. A message sent
  // through it that cannot be delivered, or whose answer cannot come, calls `alError` once
  // instead of its answer.
  virtual std::unique_ptr<ZevadiziTapa> proxy(std::function<void(const Error&)> alError) = 0;
};

// The app–helper channel.
class CanalZevadizi {
 public:
  virtual ~CanalZevadizi() = default;
  // A connection that reaches the helper on its first message; `alCerrar` runs when it is
  // invalidated or interrupted from the other side (the helper went away, or dropped it).
  virtual std::unique_ptr<ConexionZevadizi> conectar(std::function<void()> alCerrar) = 0;
};

}  // namespace tramola
