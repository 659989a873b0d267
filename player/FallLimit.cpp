/*
 * Catches bodies that drop below a height limit after a physics step. A scene load or a call to
 * start() only records a request; the next step works out the limit and remembers the rig's pose,
 * then checks the bodies. Rig bodies are gathered into one reset of the whole rig, while others
 * are put to sleep one by one.
 */
#include "player/FallLimit.h"

#include "engine/assets/SceneManager.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <vector>

FallLimit::FallLimit(engine::World& world) : world_(world) {
  // The handler stays: systems live and die with their world, and the world tears its systems
  // down without invoking scene loads (looking the scene manager up then is not safe).
  if (engine::SceneManager* sm = engine::SceneManager::get(world))
    sm->sceneLoaded().add([this, sm] { start(sm->lowerLimit()); });
}

FallLimit* FallLimit::get(engine::World& w) { return w.system<FallLimit>(); }

// Measures nothing yet: colliders and the rig are looked up in takeStart at the next step. A
// second call before that step replaces the first setting.
void FallLimit::start(std::optional<float> lowerLimit) {
  setting_ = lowerLimit;
  pending_ = true;
}

void FallLimit::takeStart() {
  pending_ = false;
  if (setting_) {
    limit_ = *setting_;
  } else {
    std::vector<engine::Collider*> colliders;
    world_.scene().findObjectsOfType(colliders);
    // Infinity stands for "no collider found" and turns into a limit of -infinity, which switches
    // the check off. A lowest bottom at y = -2 gives a limit of -12.
    float lowest = std::numeric_limits<float>::infinity();
    for (engine::Collider* c : colliders)
      if (c->enabled()) lowest = std::min(lowest, c->bounds().min().y);
    limit_ = lowest < std::numeric_limits<float>::infinity() ? lowest - kDefaultDepth
                                                             : -std::numeric_limits<float>::infinity();
  }
  rig_ = world_.scene().findWithTag("Player");
  if (engine::GameObject* rig = rig_.get()) {
    // World pose, kept for putRigBack; without a rig the old values stay but are not used.
    startPosition_ = rig->transform().position();
    startRotation_ = rig->transform().rotation();
  }
}

void FallLimit::physicsStep(float) {
  if (pending_) takeStart();
  if (!(limit_ > -std::numeric_limits<float>::infinity())) return;
  engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world_);
  if (!physics) return;
  engine::GameObject* rig = rig_.get();
  const engine::Transform* rigT = rig ? &rig->transform() : nullptr;
  float rigFellTo = 0;
  bool rigBelow = false;
  for (engine::Rigidbody* b : physics->bodies()) {
    // Kinematic bodies are moved by code, not by gravity, so they may stay below the limit.
    if (b->isKinematic()) continue;
    const engine::Transform& t = b->gameObject().transform();
    const float y = t.position().y;
    if (!(y < limit_)) continue;
    if (rigT && t.isChildOf(*rigT)) {
      // Keeps the height of the first low rig body found, for the log line.
      if (!rigBelow) rigFellTo = y;
      rigBelow = true;
    } else if (!b->isSleeping()) {
      b->sleep();
    }
  }
  // Done after the loop, so several low rig bodies cause one reset and one log line. rigBelow
  // implies that rig is not null.
  if (rigBelow) putRigBack(*rig, rigFellTo);
}

void FallLimit::putRigBack(engine::GameObject& rig, float fellTo) {
  // Moving the root teleports every body below it along (a transform write), keeping their
  // poses relative to the rig; then each comes to rest.
  rig.transform().setPositionAndRotation(startPosition_, startRotation_);
  std::vector<engine::Rigidbody*> bodies;
  rig.getComponentsInChildren(bodies, true);
  for (engine::Rigidbody* b : bodies) {
    // Moving a body does not take away its speed; without this the rig would go on falling from
    // the start pose as fast as before.
    b->setVelocity({});
    b->setAngularVelocity({});
  }
  world_.log().info("Player fell below the scene's lower limit (y " + engine::formatFloat(fellTo) + " m < " +
                    engine::formatFloat(limit_) + " m): put back at the start");
}
