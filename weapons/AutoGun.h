#pragma once
// AutoGun: a fixed turret. Every frame it turns its object to look at the object tagged
// "ZombieHead" and, every FireRate seconds while a target exists, asks the Gun on the same
// object for one shot. It then puts itself back at its start position, so recoil never moves
// it; on a dynamic body it also clears the body's velocity and spin, which gravity and recoil
// would otherwise build up step after step while the position is reset. `Active` is shown to
// designers and not read.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

class Gun;

class AutoGun final : public engine::Component {
  ZOV_COMPONENT(AutoGun)
 public:
  static constexpr const char* kTargetTag = "ZombieHead";

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- fields ---
  bool Active = true;
  engine::Vec3 StartPos;   // world position recorded on first update (m)
  float FireRate = 1;      // s between shots
  float Counter = 0;       // s since the last shot
  engine::Ref<engine::GameObject> ZombieHead;  // current target
};
