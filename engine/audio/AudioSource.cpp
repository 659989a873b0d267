/*
 * Keeps the playback state of one main clip and a fixed set of one-shots, and makes a backend
 * follow it. Playing fills a Voice and lists the source with the AudioSystem; advance moves
 * positions and ends voices, and sync works out loudness and starts or updates backend voices. A
 * backendId of 0 means the voice is not sounding, so the next sync starts it from its current
 * position. Position and attenuation are kept even without a backend.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Linear with distances 1 and 5 gives (5 - 2) / 4 = 0.75 at distance 2. Logarithmic with 1 and 10
// gives 1 / 4 = 0.25 at 4, and stays at 0.1 from 10 on.
float rolloff(AudioRolloff mode, float distance, float minDistance, float maxDistance) {
  if (distance <= minDistance) return 1.0f;
  if (mode == AudioRolloff::Linear)
    return maxDistance > minDistance ? clamp01((maxDistance - distance) / (maxDistance - minDistance)) : 0.0f;
  // Inverse distance, full inside minDistance, flat beyond maxDistance.
  return minDistance / std::min(distance, maxDistance);
}

}  // namespace

void AudioSource::visit(FieldVisitor& v) {
  v.field("clip", clip_);
  v.field("output", output);
  v.field("playOnAwake", playOnAwake);
  v.field("loop", loop);
  v.field("mute", mute);
  v.field("ignorePause", ignorePause);
  v.field("volume", volume_);
  v.field("pitch", pitch_);
  v.field("spatialBlend", spatialBlend_);
  v.field("minDistance", minDistance_);
  v.field("maxDistance", maxDistance_);
  v.field("rolloffMode", rolloffMode, {"Logarithmic", "Linear"});
  // Values written by a scene file or the inspector are held to the same ranges as the setters.
  clampSettings();
  // Read-outs are copies: a visitor that writes (a clone) cannot make a source think it plays.
  bool playing = isPlaying();
  float position = time();
  float heard = attenuation_;
  v.state("isPlaying", playing);
  v.state("time", position);
  v.state("attenuation", heard);
  v.method("Play", this, &AudioSource::play);
  v.method("Stop", this, &AudioSource::stop);
}

// Non-finite values fall back to the given defaults. minDistance_ is settled first because it is
// the floor for maxDistance_: setDistances(10, 3) ends as 10 and 10.
void AudioSource::clampSettings() {
  volume_ = clamp01(finiteOr(volume_, 0.0f));
  pitch_ = clamp(finiteOr(pitch_, 1.0f), -3.0f, 3.0f);
  spatialBlend_ = clamp01(finiteOr(spatialBlend_, 0.0f));
  minDistance_ = std::max(0.0f, finiteOr(minDistance_, 1.0f));
  maxDistance_ = std::max(minDistance_, finiteOr(maxDistance_, 500.0f));
}

void AudioSource::setVolume(float v) {
  volume_ = v;
  clampSettings();
}
void AudioSource::setPitch(float p) {
  pitch_ = p;
  clampSettings();
}
void AudioSource::setSpatialBlend(float b) {
  spatialBlend_ = b;
  clampSettings();
}
void AudioSource::setDistances(float minDistance, float maxDistance) {
  minDistance_ = minDistance;
  maxDistance_ = maxDistance;
  clampSettings();
}

// The system is looked up until found, then cached; its absence is logged once per source.
AudioSystem* AudioSource::system() {
  if (system_ || !scene().hasWorld()) return system_;
  system_ = world().system<AudioSystem>();
  if (!system_ && !missingSystemLogged_) {
    missingSystemLogged_ = true;
    world().log().error("AudioSource " + gameObject().name() + ": the world has no AudioSystem, nothing plays");
  }
  return system_;
}

void AudioSource::onEnable() {
  // Runs at each enable, and as onDisable stops everything, the clip starts from the beginning.
  if (playOnAwake && !clip_.empty()) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

void AudioSource::setClip(std::string_view name) {
  // Setting the same name again leaves the clip playing.
  if (name == clip_) return;
  if (mainPlaying_) {
    stopVoice(main_);
    mainPlaying_ = false;
    main_ = Voice{};
    // One-shots play on through a clip change, so the source leaves the system's list only if none
    // remain.
    if (!isPlaying() && system_) system_->removePlaying(*this);
  }
  clip_ = std::string(name);
  clipHandle_.reset();
  resolvedName_.clear();
}

// Marks the name as resolved, so play() uses this handle without a lookup and the clip need not be
// registered. If the name is unchanged, a playing main voice keeps its old clip until the next
// play().
void AudioSource::setClip(const AudioClipHandle& clip) {
  setClip(clip ? std::string_view(clip->name()) : std::string_view());
  clipHandle_ = clip;
  resolvedName_ = clip_;
}

bool AudioSource::resolveClip() {
  if (clip_.empty()) return false;
  // visit can change clip_ directly; comparing names catches that as well as setClip.
  if (resolvedName_ != clip_) {
    AudioSystem* s = system();
    if (!s) return false;
    clipHandle_ = s->clip(clip_, kTypeName, gameObject().name());
    // Recorded even when the lookup gave null, so a failing name is not looked up again until it
    // changes.
    resolvedName_ = clip_;
  }
  // An empty clip is refused because advance would take fmod by a length of 0.
  return clipHandle_ && clipHandle_->frames() > 0;
}

void AudioSource::play() {
  if (!isActiveAndEnabled() || !resolveClip()) return;
  if (mainPlaying_) stopVoice(main_);  // restarts from the beginning
  main_ = Voice{clipHandle_, 0.0, 1.0f, 0};
  mainPlaying_ = true;
  listIfPlaying();
}

void AudioSource::playOneShot(const AudioClipHandle& clip, float volumeScale) {
  if (!clip || clip->frames() == 0 || !isActiveAndEnabled() || !system()) return;
  // A negative or non-finite scale becomes 0; one above 1 is kept, and sync caps the final gain.
  Voice v{clip, 0.0, std::max(0.0f, finiteOr(volumeScale, 0.0f)), 0};
  if (oneShotCount_ < kMaxOneShots) {
    oneShots_[static_cast<size_t>(oneShotCount_++)] = std::move(v);
  } else {
    // Full: the one-shot with the least left to play gives way.
    Voice* shortest = &oneShots_[0];
    // A 3 s clip at 2.5 s (0.5 s left) gives way before a 1 s clip at 0.2 s (0.8 s left).
    for (Voice& o : oneShots_)
      if (o.clip->length() - o.position < shortest->clip->length() - shortest->position) shortest = &o;
    // Must come before the overwrite, which would lose the backend id needed to stop the sound.
    stopVoice(*shortest);
    *shortest = std::move(v);
  }
  listIfPlaying();
}

void AudioSource::playOneShot(std::string_view clipName, float volumeScale) {
  // Checked before the lookup, so a disabled source does not cause a clip to be generated or read.
  if (!isActiveAndEnabled()) return;
  AudioSystem* s = system();
  if (!s) return;
  playOneShot(s->clip(clipName, kTypeName, gameObject().name()), volumeScale);
}

void AudioSource::stop() {
  if (mainPlaying_) stopVoice(main_);
  mainPlaying_ = false;
  main_ = Voice{};
  for (int i = 0; i < oneShotCount_; ++i) {
    stopVoice(oneShots_[static_cast<size_t>(i)]);
    oneShots_[static_cast<size_t>(i)] = Voice{};
  }
  oneShotCount_ = 0;
  if (system_) system_->removePlaying(*this);
}

void AudioSource::setTime(float seconds) {
  if (!mainPlaying_) return;
  // A position at the very end is allowed: the next advance then ends the voice or, when looping,
  // wraps it.
  main_.position = std::clamp(static_cast<double>(finiteOr(seconds, 0.0f)), 0.0, main_.clip->length());
  // The output restarts the voice at the new position.
  stopVoice(main_);
}

void AudioSource::listIfPlaying() {
  // A negative playingIndex_ means not listed, which keeps a source from being added twice.
  if (isPlaying() && playingIndex_ < 0)
    if (AudioSystem* s = system()) s->addPlaying(*this);
}

void AudioSource::stopVoice(Voice& v) {
  if (v.backendId != 0 && system_ && system_->backend()) system_->backend()->stopVoice(v.backendId);
  v.backendId = 0;
}

// Drops the ids without calling the backend; positions stay, so the next sync starts the voices
// where they had got to.
void AudioSource::forgetBackendVoices() {
  main_.backendId = 0;
  for (Voice& v : oneShots_) v.backendId = 0;
}

float AudioSource::rate() const {
  const AudioMixer* mixer = output.get();
  // The sign of pitch is dropped: -2 with a mixer pitch of 0.5 plays forward at rate 1.
  return std::abs(pitch_) * (mixer ? mixer->pitch() : 1.0f);
}

bool AudioSource::advance(float dt) {
  // Clip seconds, not real ones: 0.02 s at rate 1.5 moves each voice 0.03 s.
  const double d = static_cast<double>(dt) * rate();
  if (mainPlaying_) {
    const double length = main_.clip->length();
    main_.position += d;
    if (main_.position >= length) {
      if (loop) {
        // Keeps the overshoot: in a 2 s clip, 2.2 becomes 0.2.
        main_.position = std::fmod(main_.position, length);
      } else {
        stopVoice(main_);
        mainPlaying_ = false;
        main_ = Voice{};
      }
    }
  }
  // Walks backwards because an ended voice is replaced by the last one, which has then already
  // been advanced; none is skipped or moved twice.
  for (int i = oneShotCount_; i-- > 0;) {
    Voice& o = oneShots_[static_cast<size_t>(i)];
    o.position += d;
    if (o.position < o.clip->length()) continue;
    stopVoice(o);
    o = std::move(oneShots_[static_cast<size_t>(--oneShotCount_)]);
    oneShots_[static_cast<size_t>(oneShotCount_)] = Voice{};
  }
  // False tells the caller nothing is left; unlike stop(), this does not take the source off the
  // system's list.
  return isPlaying();
}

void AudioSource::sync(const Vec3* listenerPosition, float masterGain, bool paused) {
  const Vec3 at = transform().position();
  const float heard =
      listenerPosition ? rolloff(rolloffMode, (at - *listenerPosition).magnitude(), minDistance_, maxDistance_) : 1.0f;
  // Blends between full level and the distance level: blend 0.5 with heard 0.5 gives 0.5 + 0.25 =
  // 0.75.
  attenuation_ = 1.0f - spatialBlend_ + spatialBlend_ * heard;
  AudioBackend* backend = system_ ? system_->backend() : nullptr;
  if (!backend) return;
  const AudioMixer* mixer = output.get();
  AudioVoiceParams p;
  const float r = rate();
  p.pitch = r;
  p.position = at;
  p.spatial = spatialBlend_ >= 0.5f;
  p.paused = paused || r <= 0.0f;
  const float gain = (mute ? 0.0f : volume_) * attenuation_ * (mixer ? mixer->volume() : 1.0f) * masterGain;
  // p is shared by all voices of this source, so gain and loop are set anew for each one.
  auto drive = [&](Voice& v, float scale, bool looped) {
    p.gain = std::min(1.0f, gain * scale);
    p.loop = looped;
    if (v.backendId != 0 && !backend->updateVoice(v.backendId, p)) v.backendId = 0;  // taken over
    // Also reached right after a takeover. If startVoice returns 0, the id stays 0 and the next
    // sync tries again.
    if (v.backendId == 0) v.backendId = backend->startVoice(v.clip, v.position, p);
  };
  if (mainPlaying_) drive(main_, 1.0f, loop);
  for (int i = 0; i < oneShotCount_; ++i) drive(oneShots_[static_cast<size_t>(i)], oneShots_[static_cast<size_t>(i)].volumeScale, false);
}

}  // namespace engine
