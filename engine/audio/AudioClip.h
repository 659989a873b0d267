#pragma once
// AudioClip: a decoded sound, immutable once made and shared by every source that plays it.
// Samples are floats in [-1, 1], interleaved by channel (1 = mono, 2 = stereo).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipHandle = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  // Channels 1..kMaxChannels and sample rates kMinSampleRate..kMaxSampleRate are accepted.
  static constexpr int kMaxChannels = 2;
  static constexpr int kMinSampleRate = 1000;     // Hz
  static constexpr int kMaxSampleRate = 384000;   // Hz

  // Null when channels or sampleRate are out of range or samples are not whole frames.
  static AudioClipHandle make(std::string name, int channels, int sampleRate, std::vector<float> samples);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }  // Hz
  size_t frames() const { return samples_.size() / static_cast<size_t>(channels_); }
  // Length at pitch 1 (seconds).
  double length() const { return static_cast<double>(frames()) / sampleRate_; }
  const std::vector<float>& samples() const { return samples_; }

 private:
  AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
      : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {}

  std::string name_;
  int channels_;
  int sampleRate_;
  std::vector<float> samples_;
};

}  // namespace engine
