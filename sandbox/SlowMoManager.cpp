#include "sandbox/SlowMoManager.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/GameData.h"
#include "player/VRInput.h"

#include <algorithm>
#include <cmath>

float SlowMoManager::displayRate(FPSSetting s) {
  switch (s) {
    case FPSSetting::FPS90: return 90.0f;
    case FPSSetting::FPS120: return 120.0f;
    default: return 72.0f;
  }
}

void SlowMoManager::visit(engine::FieldVisitor& v) {
  v.field("mixer", mixer);
  v.field("input", input);
  v.field("maxSlowmoTime", maxSlowmoTime);
  v.field("minTimeScale", minTimeScale);
  v.field("timeScale", timeScale);
  v.field("slowmoClip", slowmoClip);
  v.state("slowmoCounter", slowmoCounter);
  v.state("slowmoTriggerd", slowmoTriggerd);
  v.state("vrInput", vrInput);
  v.state("gameData", gameData);
  v.state("source", source);
}

std::string SlowMoManager::checkFields() const {
  // A scale of 0 would stop the physics step altogether (and divide the world's time by it).
  if (!std::isfinite(minTimeScale) || minTimeScale <= 0.0f || minTimeScale > 1.0f)
    return "minTimeScale: must be within (0, 1], got " + std::to_string(minTimeScale);
  if (!std::isfinite(maxSlowmoTime) || maxSlowmoTime < 0.0f)
    return "maxSlowmoTime: must be >= 0 s, got " + std::to_string(maxSlowmoTime);
  return {};
}

void SlowMoManager::onFirstUpdate() {
  engine::Scene& s = scene();
  if (engine::GameObject* player = s.findWithTag("Player")) vrInput = player->getComponent<VRInput>();
  if (engine::GameObject* data = s.findWithTag(GameData::kTag)) gameData = data->getComponent<GameData>();
  source = gameObject().getComponent<engine::AudioSource>();
}

void SlowMoManager::onUpdate() {
  const VRInput* in = vrInput.get();
  // 1.
  if ((in && in->XButtonPressed) || input) {
    slowmoTriggerd = true;
    input = false;
    slowmoCounter = maxSlowmoTime;
  } else if (!slowmoTriggerd) {
    return;
  }

  // 2. The episode, on real frame time.
  const float dt = world().time().unscaledDeltaTime();
  if (engine::AudioSource* s = source.get()) {
    if (!s->isPlaying() && !slowmoClip.empty()) {
      s->loop = false;
      s->setClip(slowmoClip);
      s->play();
    }
    s->setVolume(1.0f - timeScale);
  }
  // The last second is tested first: with a short episode the two ramps overlap and the
  // scale turns back up as soon as one second is left.
  if (slowmoCounter <= 1.0f) {
    timeScale += dt;
    ApplyTimeScale();
    if (slowmoCounter <= 0.0f) {
      EndEpisode();
      return;  // the counter stays at 0 between episodes
    }
  } else if (slowmoCounter >= maxSlowmoTime - 1.0f) {
    timeScale -= dt;
    ApplyTimeScale();
  } else {
    timeScale = minTimeScale;
    ApplyTimeScale();
  }
  slowmoCounter -= dt;
}

void SlowMoManager::ApplyTimeScale() {
  // A designer value outside (0, 1] must not stop or run away with the game clock.
  const float lowest = std::clamp(std::isfinite(minTimeScale) ? minTimeScale : 1.0f, 0.05f, 1.0f);
  timeScale = std::clamp(std::isfinite(timeScale) ? timeScale : 1.0f, lowest, 1.0f);
  if (engine::AudioMixer* m = mixer.get()) m->setFloat("Pitch", timeScale);
  engine::Time& t = world().time();
  t.setTimeScale(timeScale);
  const GameData* data = gameData.get();
  t.setFixedDeltaTime(timeScale / displayRate(data ? data->fpsSetting : FPSSetting::FPS72));
}

void SlowMoManager::EndEpisode() {
  if (engine::AudioSource* s = source.get()) s->stop();
  slowmoCounter = 0;
  slowmoTriggerd = false;
  timeScale = 1.0f;
  ApplyTimeScale();
}
