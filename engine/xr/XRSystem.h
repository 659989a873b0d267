#pragma once
// Holds the world's XR device and samples it at the start of every frame.
#include "engine/runtime/WorldSystem.h"
#include "engine/xr/XRDevice.h"

#include <memory>

namespace engine {

class World;

class XRSystem final : public WorldSystem {
 public:
  XRSystem(World& world, std::unique_ptr<XRDevice> device);
  static XRSystem* get(World& w);
  // Null-safe shortcut: the device of w's XRSystem, or null.
  static XRDevice* device(World& w);

  XRDevice& device() { return *device_; }
  void setDevice(std::unique_ptr<XRDevice> d) { device_ = std::move(d); }
  void beginFrame(float realDeltaTime) override;

 private:
  World& world_;
  std::unique_ptr<XRDevice> device_;
};

}  // namespace engine
