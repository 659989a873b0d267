#pragma once
// DestroyOnNotPlaying: removes a one-shot sound object once its sound has ended: the first frame
// its source is not playing asks for the object's destruction 3 s (scaled) later.
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class DestroyOnNotPlaying final : public engine::Component {
  ZOV_COMPONENT(DestroyOnNotPlaying)
 public:
  static constexpr float kLinger = 3.0f;  // s after the sound ended

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  engine::Ref<engine::AudioSource> source;  // found on first update
  bool destroyRequested = false;            // the delayed destroy is asked for once
};
