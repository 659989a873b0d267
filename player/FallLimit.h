#pragma once
// FallLimit: nothing falls for ever. A scene has a lower limit (world y, m): the scene file's
// "lowerLimit", else kDefaultDepth below the bottom of the lowest collider the scene starts
// with (no collider at all: no limit). After every physics step:
// - a body of the player rig (the object tagged "Player" and everything below it) under the
//   limit puts the whole rig back at the pose the rig had when the scene started, every body
//   of the rig at rest, with one log line;
// - any other dynamic body under the limit is put to sleep (it stays where it stopped).
// The limit and the start pose are taken at the first physics step after a scene load (or
// after start()), when every object of the scene is built and registered.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/runtime/EventList.h"
#include "engine/runtime/WorldSystem.h"
#include "engine/scene/Ref.h"

#include <limits>
#include <optional>

namespace engine {
class GameObject;
class World;
}  // namespace engine

class FallLimit final : public engine::WorldSystem {
 public:
  static constexpr float kDefaultDepth = 10.0f;  // m under the lowest collider

  // Follows the world's SceneManager, when it has one, from its next scene load on.
  explicit FallLimit(engine::World& world);
  static FallLimit* get(engine::World& w);

  // Takes the limit (or the default when unset) and the rig's start pose at the next step.
  void start(std::optional<float> lowerLimit);
  // World y (m); -infinity when the scene has none.
  float limit() const { return limit_; }

  void physicsStep(float h) override;

 private:
  void takeStart();
  void putRigBack(engine::GameObject& rig, float fellTo);

  engine::World& world_;
  bool pending_ = false;
  std::optional<float> setting_;
  float limit_ = -std::numeric_limits<float>::infinity();
  engine::Ref<engine::GameObject> rig_;
  engine::Vec3 startPosition_{};
  engine::Quat startRotation_{};
};
