/*
 * Walks one flat list of sounding sources twice per frame: beginFrame advances their playback,
 * endFrame works out what is heard and passes it to the backend. The list holds plain pointers, so
 * addPlaying and removePlaying keep each source's playingIndex_ equal to its slot, which makes
 * joining and leaving free of searches. The playback state stays in the sources, so advance() does
 * not touch the backend.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/assets/Assets.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioSystem::AudioSystem(World& world) : world_(world) {}

AudioSystem::~AudioSystem() {
  // Sources and listeners normally leave when the scene is torn down first (the world destroys
  // its scene before its systems); any still here forget this system so they never call into
  // it again.
  for (AudioSource* s : playing_) {
    s->playingIndex_ = -1;
    s->system_ = nullptr;
  }
  for (AudioListener* l : listeners_) l->system_ = nullptr;
}

AudioSystem& AudioSystem::of(World& w) {
  if (AudioSystem* s = w.system<AudioSystem>()) return *s;
  return w.addSystem<AudioSystem>(w);
}

AudioClipHandle AudioSystem::clip(std::string_view name, std::string_view kind, std::string_view objectName) {
  // WAV files come from the world's content folder when it has one.
  if (!contentDirSet_) {
    // Set whether or not a folder turns up, so the world's Assets is asked once, on the first
    // request. A folder already set on assets_ wins.
    contentDirSet_ = true;
    if (!assets_.hasContentDir())
      if (Assets* files = Assets::get(world_)) assets_.setContentDir(files->contentDir().string());
  }
  AudioClipHandle c = assets_.clip(name);
  if (!c && assets_.firstFailure(name))
    world_.log().error(std::string(kind) + (objectName.empty() ? "" : " ") + std::string(objectName) + ": clip " +
                       std::string(name) + " not loaded (" + assets_.lastError() + ")");
  return c;
}

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
  // Voice ids mean something only to the backend that gave them, so they are dropped before it is
  // replaced. The new backend gets its voices at the next sync().
  for (AudioSource* s : playing_) s->forgetBackendVoices();
  backend_ = std::move(backend);
}

// NaN or infinity keeps the previous volume.
void AudioSystem::setMasterVolume(float v) { masterVolume_ = std::isfinite(v) ? clamp01(v) : masterVolume_; }

void AudioSystem::setOutputHeld(bool held) {
  if (held == outputHeld_) return;
  outputHeld_ = held;
  if (backend_) sync();
}

void AudioSystem::beginFrame(float realDeltaTime) { advance(realDeltaTime); }

void AudioSystem::endFrame() { sync(); }

void AudioSystem::advance(float dt) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0.0f)) return;
  const bool paused = world_.time().timeScale() <= 0.0f;
  // Backwards: a source that falls silent is swapped with the last one, already advanced.
  for (size_t i = playing_.size(); i-- > 0;) {
    AudioSource* s = playing_[i];
    if (paused && !s->ignorePause) continue;
    if (!s->advance(dt)) removePlaying(*s);
  }
}

Transform* AudioSystem::ears() const {
  if (const AudioListener* l = listener()) return &l->transform();
  GameObject* head = world_.scene().findWithTag("MainCamera");
  return head ? &head->transform() : nullptr;
}

void AudioSystem::sync() {
  // With a backend the work goes on even when nothing plays, so the listener's pose and
  // endUpdate() still reach it.
  if (playing_.empty() && !backend_) return;
  const Transform* head = ears();
  Vec3 ear{};
  if (head) ear = head->position();
  if (backend_ && head) backend_->setListener(ear, head->rotation());
  const bool paused = world_.time().timeScale() <= 0.0f;
  const float gain = head ? masterGain() : 0.0f;
  // A held output pauses every source, even those with ignorePause; a time scale of 0 spares them.
  for (AudioSource* s : playing_) s->sync(head ? &ear : nullptr, gain, outputHeld_ || (paused && !s->ignorePause));
  if (backend_) backend_->endUpdate();
}

void AudioSystem::addPlaying(AudioSource& s) {
  if (s.playingIndex_ >= 0) return;
  s.playingIndex_ = static_cast<int>(playing_.size());
  playing_.push_back(&s);
}

// Fills the gap with the last source, so order is not kept: removing slot 1 of 4 moves slot 3's
// source into slot 1. The index of s is reset last because s may itself be the last source.
void AudioSystem::removePlaying(AudioSource& s) {
  if (s.playingIndex_ < 0) return;
  const auto i = static_cast<size_t>(s.playingIndex_);
  AudioSource* last = playing_.back();
  playing_[i] = last;
  last->playingIndex_ = static_cast<int>(i);
  playing_.pop_back();
  s.playingIndex_ = -1;
}

void AudioSystem::addListener(AudioListener& l) {
  if (std::find(listeners_.begin(), listeners_.end(), &l) == listeners_.end()) listeners_.push_back(&l);
}

void AudioSystem::removeListener(AudioListener& l) {
  // Keeps the order of the rest, so the next one added becomes listener().
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &l), listeners_.end());
}

}  // namespace engine
