/*
 * Tells the device, if there is one, that a frame has started and only then updates it with the
 * real time since start-up; without a device a frame does nothing.
 */
#include "engine/xr/XRSystem.h"

#include "engine/runtime/World.h"

namespace engine {

XRSystem::XRSystem(World& world, std::unique_ptr<XRDevice> device) : world_(world), device_(std::move(device)) {}

XRSystem* XRSystem::get(World& w) { return w.system<XRSystem>(); }

XRDevice* XRSystem::device(World& w) {
  XRSystem* s = get(w);
  return s && s->device_ ? s->device_.get() : nullptr;
}

void XRSystem::beginFrame(float realDeltaTime) {
  if (!device_) return;
  device_->frameStarted(realDeltaTime);
  device_->update(world_.time().realtimeSinceStartup());
}

}  // namespace engine
