/*
 * Makes clips only from checked values, so frames() and length() never divide by zero.
 */
#include "engine/audio/AudioClip.h"

namespace engine {

AudioClipHandle AudioClip::make(std::string name, int channels, int sampleRate, std::vector<float> samples) {
  if (channels < 1 || channels > kMaxChannels) return nullptr;
  if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) return nullptr;
  // Stereo needs an even sample count: 5 samples for 2 channels give null.
  if (samples.size() % static_cast<size_t>(channels) != 0) return nullptr;
  return AudioClipHandle(new AudioClip(std::move(name), channels, sampleRate, std::move(samples)));
}

}  // namespace engine
