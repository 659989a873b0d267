#pragma once
// AudioSource: plays clips from its object's position.
//
// Two kinds of playback, both sounding at once if asked:
// - the source's own clip: play() starts it from the beginning (restarting it if it plays),
//   loop repeats it until stop(); changing the clip stops it;
// - one-shots: playOneShot(clip, volumeScale) layers a whole clip on top, at the source's
//   volume times volumeScale, never looped; up to kMaxOneShots at once (a further one replaces
//   the one closest to its end). stop() ends both kinds.
// isPlaying() is true while the own clip or any one-shot still sounds.
//
// Time: playback advances by real frame time x |pitch| x the routed mixer's "Pitch", at the
// start of each frame (AudioSystem), so a one-shot of a 1 s clip at pitch 2 sounds for 0.5 s
// of real time. A time scale of 0 pauses every source (positions kept, isPlaying unchanged)
// unless ignorePause is set; other time scales do not slow sounds (slow motion sets the mixer's
// "Pitch" to do that). A pitch of 0 holds the source where it is, still playing.
//
// Settings are clamped as they are stored: volume 0..1, pitch -3..3 (negative plays at the
// same rate), spatialBlend 0..1, minDistance >= 0, maxDistance >= minDistance. Disabling the
// source stops it; enabling it with playOnAwake plays its clip.
//
// Loudness heard: volume x attenuation x the mixer's "Volume" x the system's master volume,
// where attenuation = 1 - spatialBlend + spatialBlend x rolloff(distance to the listener):
// Logarithmic rolloff = minDistance / distance beyond minDistance (flat past maxDistance),
// Linear falls from 1 at minDistance to 0 at maxDistance.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class AudioSystem;

enum class AudioRolloff : int { Logarithmic = 0, Linear = 1 };

class AudioSource final : public Component {
  ZOV_COMPONENT(AudioSource)
 public:
  static constexpr int kMaxOneShots = 8;

  void visit(FieldVisitor& v) override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // --- playback ---
  // Plays the clip from its start; nothing when there is no clip or the source is not active
  // and enabled (an unknown clip name logs one error).
  void play();
  // Layers clip once at volume x volumeScale (volumeScale >= 0); nothing for a null clip or an
  // inactive source.
  void playOneShot(const AudioClipHandle& clip, float volumeScale = 1.0f);
  // The same by content name (see AudioAssets); an unknown name logs one error.
  void playOneShot(std::string_view clipName, float volumeScale = 1.0f);
  void stop();
  bool isPlaying() const { return mainPlaying_ || oneShotCount_ > 0; }
  // Position in the own clip (seconds at pitch 1); 0 when it does not play.
  float time() const { return static_cast<float>(main_.position); }
  // Jumps within the own clip (clamped to its length); nothing when it does not play.
  void setTime(float seconds);
  int oneShotsPlaying() const { return oneShotCount_; }

  // --- settings ---
  // The own clip by content name; a playing own clip stops when the name changes.
  const std::string& clipName() const { return clip_; }
  void setClip(std::string_view name);
  void setClip(const AudioClipHandle& clip);
  const AudioClipHandle& clipHandle() const { return clipHandle_; }
  float volume() const { return volume_; }
  void setVolume(float v);
  float pitch() const { return pitch_; }
  void setPitch(float p);
  float spatialBlend() const { return spatialBlend_; }
  void setSpatialBlend(float b);
  float minDistance() const { return minDistance_; }
  float maxDistance() const { return maxDistance_; }
  void setDistances(float minDistance, float maxDistance);
  bool loop = false;
  bool playOnAwake = true;
  bool mute = false;         // keeps playing (state advances), heard at gain 0
  bool ignorePause = false;  // keeps playing at time scale 0 (menus while the game is paused)
  AudioRolloff rolloffMode = AudioRolloff::Logarithmic;
  Ref<AudioMixer> output;    // routing; none: no mixer parameter applies

  // --- read-outs (set each frame by the audio system) ---
  // Spatial factor of the last frame (see above), 0..1.
  float attenuation() const { return attenuation_; }

  // Playback rate: |pitch| x the routed mixer's "Pitch" (clip seconds per real second).
  float rate() const;

 private:
  friend class AudioSystem;
  // Advances playback by dt real seconds; false when nothing plays any more.
  bool advance(float dt);
  // Computes attenuation from listenerPosition (or 1 without a listener) and drives the backend.
  void sync(const Vec3* listenerPosition, float masterGain, bool paused);
  void forgetBackendVoices();

  struct Voice {
    AudioClipHandle clip;
    double position = 0;    // seconds into the clip
    float volumeScale = 1;  // one-shots only
    uint32_t backendId = 0;
  };

  AudioSystem* system();
  bool resolveClip();
  void stopVoice(Voice& v);
  void listIfPlaying();
  void clampSettings();

  std::string clip_;
  AudioClipHandle clipHandle_;
  std::string resolvedName_;  // clip_ when clipHandle_ was looked up for it
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  float spatialBlend_ = 0.0f;
  float minDistance_ = 1.0f;    // m
  float maxDistance_ = 500.0f;  // m
  float attenuation_ = 1.0f;

  Voice main_;
  bool mainPlaying_ = false;
  std::array<Voice, kMaxOneShots> oneShots_{};
  int oneShotCount_ = 0;
  AudioSystem* system_ = nullptr;
  int playingIndex_ = -1;  // slot in the system's playing list, -1 when not listed
  bool missingSystemLogged_ = false;
};

}  // namespace engine
