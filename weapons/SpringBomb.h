#pragma once
// SpringBomb: the spring gun's charge. It grows from Scale to full size at ScaleSpeed per
// second; after FlyTime seconds it stops where it is (kinematic, mesh hidden, Effect shown) and
// after ParticleTime seconds the player rig's body is set moving towards it at Velocity (m/s)
// and the charge is removed.
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class SpringBomb final : public engine::Component {
  ZOV_COMPONENT(SpringBomb)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- settings ---
  float FlyTime = 1;       // s
  float ParticleTime = 2;  // s
  float Velocity = 20;     // m/s given to the player
  float ScaleSpeed = 1;    // per s
  float Scale = 0;         // current uniform scale (grows to 1)
  engine::Ref<engine::GameObject> Effect;
  // --- run-time state ---
  float Counter = 0;  // s of age
  engine::Ref<engine::Transform> Rig;
  engine::Ref<engine::Rigidbody> rigid;

 private:
  void applyScale();
};
