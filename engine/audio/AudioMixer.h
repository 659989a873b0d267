#pragma once
// AudioMixer: a group that sources route into (AudioSource::output), with named exposed
// parameters designers and code set at run time. Two names have an effect on every routed
// source: "Pitch" multiplies its playback rate (0..10; slow motion sets it to the time scale,
// so routed sounds run slower and lower) and "Volume" multiplies its gain (linear, 0..1).
// Other names are kept and read back, affecting nothing. A new mixer exposes both at 1.
#include "engine/scene/Component.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct MixerParameter {
  std::string name;
  float value = 0;
  void visit(FieldVisitor& v) {
    v.field("name", name);
    v.field("value", value);
  }
};

class AudioMixer final : public Component {
  ZOV_COMPONENT(AudioMixer)
 public:
  void visit(FieldVisitor& v) override;

  // Sets an exposed parameter; false (nothing changed) when name is not exposed or value is
  // not finite.
  bool setFloat(std::string_view name, float value);
  // The exposed parameter's value; false when name is not exposed.
  bool getFloat(std::string_view name, float& value) const;

  // Rate factor for routed sources: "Pitch" clamped to 0..10 (1 when not exposed).
  float pitch() const;
  // Gain factor for routed sources: "Volume" clamped to 0..1 (1 when not exposed).
  float volume() const;

  std::vector<MixerParameter> exposedParameters{{"Pitch", 1.0f}, {"Volume", 1.0f}};

 private:
  const MixerParameter* find(std::string_view name) const;
};

}  // namespace engine
