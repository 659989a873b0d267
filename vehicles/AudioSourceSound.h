#pragma once
// AudioSourceSound: PlaneSoundSource over the host's AudioSource. Each clip plays as a
// one-shot by content name, so a clip that ends leaves the source silent (isPlaying false)
// and the engine sound's sequence can follow with the next one.
#include "engine/audio/AudioSource.h"
#include "engine/scene/Ref.h"
#include "vehicles/PlaneSoundSource.h"

class AudioSourceSound final : public PlaneSoundSource {
 public:
  explicit AudioSourceSound(engine::AudioSource* s = nullptr) : source_(s) {}
  engine::AudioSource* source() const { return source_.get(); }

  bool isPlaying() const override { return source_ && source_->isPlaying(); }
  void playOnce(const std::string& clip) override {
    if (source_ && !clip.empty()) source_->playOneShot(clip);
  }
  void stop() override {
    if (source_) source_->stop();
  }
  void setPitch(float pitch) override {
    if (source_) source_->setPitch(pitch);
  }

 private:
  engine::Ref<engine::AudioSource> source_;  // tested before every use: the scene owns it
};
