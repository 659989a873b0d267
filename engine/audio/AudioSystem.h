#pragma once
// AudioSystem: the world's sound. It keeps the named clips (assets()), the listener, the
// master volume and mute, and the list of playing sources, and drives an optional output
// backend. Without a backend (headless runs, tests) every source keeps exactly the same state
// and nothing is heard.
//
// Per frame: at beginFrame every playing source advances by the frame's real time (see
// AudioSource for pitch, mixer and time-scale rules) and sources that fell silent leave the
// list; at endFrame the sources' attenuation is computed from the listener's pose of that
// frame and the backend follows (voices started, moved, re-pitched). Only playing sources cost
// anything per frame.
//
// Add the system at set-up, before objects are loaded: components never add it (enabling can
// happen while the world runs its systems).
#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioBackend.h"
#include "engine/runtime/WorldSystem.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class AudioListener;
class AudioSource;
class Transform;
class World;

class AudioSystem final : public WorldSystem {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;
  // The world's audio system, added when missing (set-up code only).
  static AudioSystem& of(World& w);

  AudioAssets& assets() { return assets_; }
  // A clip by content name; null when unknown, with one error line per failing name naming
  // who asked ("AudioSource Gun: clip sounds/x.wav not loaded (...)"). Allocates nothing for
  // a clip already made or read.
  AudioClipHandle clip(std::string_view name, std::string_view kind = "Audio", std::string_view objectName = {});

  // Installs the output (null: silent). Playing sources carry on in the new backend from
  // where their state is.
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend* backend() const { return backend_.get(); }

  // Master volume 0..1 (clamped) and mute, applied to every source's output gain.
  float masterVolume() const { return masterVolume_; }
  void setMasterVolume(float v);
  bool muted() const { return muted_; }
  void setMuted(bool m) { muted_ = m; }
  float masterGain() const { return muted_ ? 0.0f : masterVolume_; }

  // Holds every voice of the output where it is (the viewer's pause, while no frames run),
  // or lets them go on; the state is not touched. The output follows at once.
  void setOutputHeld(bool held);
  bool outputHeld() const { return outputHeld_; }

  // The first enabled AudioListener, or null.
  AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }
  // Where sound is heard from: the listener's transform; without one, the head (the active
  // object tagged "MainCamera"); null when neither exists (sources are then unattenuated and
  // the output is silent).
  Transform* ears() const;
  size_t playingCount() const { return playing_.size(); }

  void beginFrame(float realDeltaTime) override;
  void endFrame() override;
  // The two halves of the frame, for benches and tools that drive the system without a world
  // frame: advance playback by dt real seconds, then bring attenuation and output up to date.
  void advance(float dt);
  void sync();

  // --- called by sources and listeners ---
  void addPlaying(AudioSource& s);
  void removePlaying(AudioSource& s);
  void addListener(AudioListener& l);
  void removeListener(AudioListener& l);

 private:
  World& world_;
  AudioAssets assets_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<AudioSource*> playing_;  // each source's playingIndex_ is its slot here
  std::vector<AudioListener*> listeners_;
  float masterVolume_ = 1.0f;
  bool muted_ = false;
  bool outputHeld_ = false;
  bool contentDirSet_ = false;
};

}  // namespace engine
