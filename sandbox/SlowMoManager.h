#pragma once
// SlowMoManager: the X button (or the one-shot `input` flag) slows the whole game for one
// episode of maxSlowmoTime real seconds: the time scale ramps down at one unit per real second
// to minTimeScale, holds, and ramps back up in the last second. Every change is applied to
// three places at once: the mixer's "Pitch" (routed sounds slow down with the game), the
// host's time scale, and the physics step, which becomes timeScale / R with R the display rate
// GameData matched (72, 90 or 120 per second), so the number of physics steps per real second
// stays at the display rate and slowed motion stays smooth. A sound fades in with the slowing
// (volume 1 - timeScale) and stops when the episode ends.
//
// Clocks: the episode runs on real (unscaled) frame time, so its own length and ramps are not
// slowed by the slow motion they cause. Pressing X again during an episode restarts it from
// its beginning, the time scale continuing from where it is; holding X keeps restarting it.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/GameEnums.h"

#include <string>

namespace engine {
class AudioMixer;
class AudioSource;
}  // namespace engine
class GameData;
class VRInput;

class SlowMoManager final : public engine::Component {
  ZOV_COMPONENT(SlowMoManager)
 public:
  // Physics steps per real second for a matched display rate: 90, 120, else 72.
  static float displayRate(FPSSetting s);

  void visit(engine::FieldVisitor& v) override;
  std::string checkFields() const override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // timeScale clamped to [minTimeScale, 1], then written to the mixer's "Pitch", the host's
  // time scale and the physics step (timeScale / displayRate).
  void ApplyTimeScale();
  // Sound stopped, counter 0, not triggered, time scale 1 applied.
  void EndEpisode();

  // --- settings ---
  engine::Ref<engine::AudioMixer> mixer;  // exposes "Pitch"
  bool input = false;                     // one-shot request to start; cleared when taken
  float maxSlowmoTime = 5.0f;             // real seconds per episode
  float minTimeScale = 0.5f;              // lowest time scale
  float timeScale = 1.0f;                 // the time scale being applied
  std::string slowmoClip;                 // sound played while slow motion runs

  // --- run-time state ---
  float slowmoCounter = 0;      // real seconds left in the episode
  bool slowmoTriggerd = false;  // an episode runs
  engine::Ref<VRInput> vrInput;            // on the object tagged "Player"
  engine::Ref<GameData> gameData;          // on the object tagged "GameData"
  engine::Ref<engine::AudioSource> source; // on this object
};
