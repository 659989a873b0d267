#pragma once
// AudioAssets: the clips a world's sources can play, found by content name. Content code
// registers clips or generators (procedural sounds are made on first request, then kept); a
// name ending in ".wav" that is not registered is read from the content folder
// ("sounds/door.wav") with the bounded WAV reader, and kept.
#include "engine/audio/AudioClip.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioAssets {
 public:
  using Generator = std::function<AudioClipHandle()>;

  void addClip(AudioClipHandle c);
  // name's clip is made by g when first asked for.
  void addGenerator(std::string name, Generator g);

  // By name; null when unknown or invalid, and lastError() says why
  // ("sounds/x.wav: truncated data chunk").
  AudioClipHandle clip(std::string_view name);
  const std::string& lastError() const { return lastError_; }
  // True the first time name fails (callers log a failing name once, not every frame).
  bool firstFailure(std::string_view name);

  // Every registered or generated name (for the inspector and tools).
  std::vector<std::string> names() const;

  // The folder WAV files are read from; defaults to $ZOV_CONTENT_DIR, else "content".
  void setContentDir(std::string dir) { contentDir_ = std::move(dir); }
  bool hasContentDir() const { return !contentDir_.empty(); }
  const std::string& contentDir() const;

 private:
  AudioClipHandle load(std::string_view name);

  std::map<std::string, AudioClipHandle, std::less<>> clips_;
  std::map<std::string, Generator, std::less<>> generators_;
  std::set<std::string, std::less<>> failed_;
  mutable std::string contentDir_;
  std::string lastError_;
};

}  // namespace engine
