#pragma once
// ZovActiveRagdollCreator: assembles a character's rig from an animated and a physical model
// below this object. While createActiveRagdoll is ticked, CreateActiveRagdoll() runs (at
// creation, and each frame for a designer ticking it at run time), then unticks it:
//   1. without a ZovActiveRagdollPhysics here: adds one, renames the models "animated" and
//      "physical" and hands both to it;
//   2. "LocoMotionSphere": a child body with a 0.4 m sphere collider on layer 12, on a D6 joint
//      with linear x, y, z locked at this body's local point (0, 0.2, 0) (free to spin); this
//      object gets a rigid body (`rigid`, kept if it has one);
//   3. a D6 joint on hipPhysical to `rigid`: linear x, y, z and angular x and y locked;
//   4. "TargetAngle" and a rotation-only, local PositionTracker towards it (gains 20 and 1),
//      which the body's set-up adopts as its upright tracker (there is only ever one).
// The sphere is placed where its joint holds it (0.2 m above this object's origin) rather than
// at the origin, so the first step does not jerk the body by 0.2 m; its collider ignores every
// collider of the physical model, which it overlaps around the shins. A rig that already has
// its "LocoMotionSphere" is not built twice. Without hipPhysical the first bone of `physical`
// carrying a rigid body (the skeleton's root) is used. Masses, inertia and gains are left to
// the caller (see content/HumanoidCharacter.h for the character template's values).
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace engine {
class ConfigurableJoint;
class Rigidbody;
}  // namespace engine
class PositionTracker;
class ZovActiveRagdollPhysics;

class ZovActiveRagdollCreator final : public engine::Component {
  ZOV_COMPONENT(ZovActiveRagdollCreator)
 public:
  static constexpr float kSphereRadius = 0.4f;                   // m
  static constexpr int kSphereLayer = 12;                        // the locomotion spheres
  static constexpr float kSphereAnchorHeight = 0.2f;             // m above this object's origin
  static constexpr float kTargetAngleRotationProportional = 20;  // per degree
  static constexpr float kTargetAngleRotationDerivative = 1;     // per degree/s

  void visit(engine::FieldVisitor& v) override;
  void onCreate() override;
  void onUpdate() override;

  // Builds the rig as above when createActiveRagdoll is ticked (with animated and physical
  // set; an error is logged otherwise), then unticks it.
  void CreateActiveRagdoll();

  bool createActiveRagdoll = false;
  engine::Ref<engine::GameObject> animated, physical, hipPhysical;
  // Created:
  engine::Ref<ZovActiveRagdollPhysics> ragdollPhysics;
  engine::Ref<engine::GameObject> motionSphere;
  engine::Ref<engine::ConfigurableJoint> cJoint, cJointHip;
  engine::Ref<PositionTracker> positionTracker;
  engine::Ref<engine::Transform> orientationAnchor;
  engine::Ref<engine::Rigidbody> rigid;
};
