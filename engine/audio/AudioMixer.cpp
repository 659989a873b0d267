/*
 * Keeps named values in a list searched from the front, so the first of two equal names counts.
 * Stored values are not clamped; pitch() and volume() clamp as they read.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioMixer::visit(FieldVisitor& v) { v.field("exposedParameters", exposedParameters); }

namespace {

template <class List>
auto* findIn(List& list, std::string_view name) {
  for (auto& p : list)
    if (p.name == name) return &p;
  // The cast gives the null the same pointer type, const or not, as the return above.
  return static_cast<decltype(&list[0])>(nullptr);
}

}  // namespace

const MixerParameter* AudioMixer::find(std::string_view name) const { return findIn(exposedParameters, name); }

bool AudioMixer::setFloat(std::string_view name, float value) {
  if (!std::isfinite(value)) return false;
  MixerParameter* p = findIn(exposedParameters, name);
  if (!p) return false;
  p->value = value;
  return true;
}

bool AudioMixer::getFloat(std::string_view name, float& value) const {
  const MixerParameter* p = find(name);
  if (!p) return false;
  value = p->value;
  return true;
}

float AudioMixer::pitch() const {
  const MixerParameter* p = find("Pitch");
  // setFloat refuses non-finite values, but visit can write one, so it is checked again. A stored
  // 20 acts as 10, while getFloat still returns 20.
  return p && std::isfinite(p->value) ? std::clamp(p->value, 0.0f, 10.0f) : 1.0f;
}

float AudioMixer::volume() const {
  const MixerParameter* p = find("Volume");
  return p && std::isfinite(p->value) ? std::clamp(p->value, 0.0f, 1.0f) : 1.0f;
}

}  // namespace engine
