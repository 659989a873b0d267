#pragma once
// TeleportTrigger: a trigger volume that tells the player status whether the head stands in a
// menu trigger zone (the hub's platform). Entered by a collider tagged "MainCamera" (the head's
// trigger sphere) it sets PlayerStatus::inMenuTriggerZone; left by it, it clears the flag. A
// missing `stats` is looked up again on "Player" every frame.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class PlayerStatus;

class TeleportTrigger final : public engine::Component {
  ZOV_COMPONENT(TeleportTrigger)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  // --- run-time state ---
  engine::Ref<PlayerStatus> stats;  // on "Player"
};
