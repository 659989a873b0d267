/*
 * Plays a timeline by sampling it once per update into one reused frame, which answers state and
 * named reads until the next update.
 */
#include "engine/xr/ScriptedXRDevice.h"

namespace engine {

void ScriptedXRDevice::update(double time) {
  time_ = time;
  timeline_.sampleInto(time, frame_);
}

float ScriptedXRDevice::axis(std::string_view name) const {
  auto it = frame_.axes.find(name);
  return it == frame_.axes.end() ? 0.0f : it->second;
}

bool ScriptedXRDevice::button(std::string_view name) const {
  auto it = frame_.buttons.find(name);
  return it != frame_.buttons.end() && it->second;
}

}  // namespace engine
