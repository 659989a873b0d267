#pragma once
// Shared by the audio suites: clips of known length and a backend that records what the
// audio system asks of it.
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace audiotest {

// A mono sine of the given length (seconds) at 8 kHz, amplitude 0.8.
inline engine::AudioClipHandle tone(const std::string& name, double seconds, double hz = 440) {
  const int rate = 8000;
  std::vector<float> s(static_cast<size_t>(std::lround(seconds * rate)));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.8f * static_cast<float>(std::sin(2 * 3.14159265358979 * hz * i / rate));
  return engine::AudioClip::make(name, 1, rate, std::move(s));
}

struct RecordedVoice {
  std::string clip;
  double startOffset = 0;
  engine::AudioVoiceParams last;
  int updates = 0;
  bool stopped = false;
};

class RecordingBackend final : public engine::AudioBackend {
 public:
  uint32_t startVoice(const engine::AudioClipHandle& clip, double offset, const engine::AudioVoiceParams& p) override {
    if (freeVoices == 0) return 0;
    --freeVoices;
    const uint32_t id = next++;
    voices[id] = RecordedVoice{clip->name(), offset, p, 0, false};
    return id;
  }
  bool updateVoice(uint32_t id, const engine::AudioVoiceParams& p) override {
    RecordedVoice& v = voices.at(id);
    if (v.stopped) return false;  // taken over (see takeOver)
    v.last = p;
    ++v.updates;
    return true;
  }
  // Gives voice id's place away, as a backend does for a louder voice.
  void takeOver(uint32_t id) { voices.at(id).stopped = true; }
  void stopVoice(uint32_t id) override {
    voices.at(id).stopped = true;
    ++freeVoices;
  }
  void setListener(const engine::Vec3& position, const engine::Quat&) override { listener = position; }

  int freeVoices = 1000;
  uint32_t next = 1;
  std::map<uint32_t, RecordedVoice> voices;
  engine::Vec3 listener{};
};

}  // namespace audiotest
