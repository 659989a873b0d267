#pragma once
// PhysicsFinger: one finger as a one-degree-of-freedom chain (proximal, middle and distal bone
// bend by the same angle about the tuning's axis), its angle driven towards targetAngle by a
// PD controller each physics step. Two sphere probes of 1 cm radius sit at the fingertip:
// `colliderPos` 2 cm out along the distal bone from its joint and `preColliderPos` 1 cm
// further on the side the finger closes towards. Both directions are taken in the distal
// bone's frame at construction: "along" is the way from the middle joint to the distal one,
// "closing" is axis x along, where a positive bend moves the fingertip. For a rig whose bones
// run along local y and bend about x these are the tip's up and forward; the humanoid's
// fingers run along local z and close towards -y, and get the same probe placement.
// A finger closes freely until the probe ahead senses something; then it may only open; while
// the tip probe is inside something it is pushed open at depenetrationVelocity.
//
// A finger whose bones were not all found (see HandRef) is absent: it is never stepped and
// its rotations stay zero, so nothing is written into bones for it.
#include "core/PDController.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "player/FingerTuning.h"
#include "player/Handpose.h"

namespace engine {
class PhysicsWorld;
}

class PhysicsFinger {
 public:
  static constexpr float kProbeRadius = 0.01f;  // m
  static constexpr float kProbeUp = 0.02f;      // m out along the distal bone
  static constexpr float kProbeAhead = 0.01f;   // m on the closing side, from colliderPos

  PhysicsFinger() = default;
  // Stores the bones and tuning (null for a finger that is only read), and the bones' current
  // local rotations as the rest rotations.
  PhysicsFinger(engine::Transform* r, engine::Transform* m, engine::Transform* t, const FingerTuning* tun);

  // All three bones exist.
  bool present() const { return root && mid && tip; }

  // One physics step of h seconds; probes query `physics` (null: nothing is ever touched).
  // Does nothing for an absent finger or one without tuning.
  void UpdateFingerPhysics(engine::PhysicsWorld* physics, float h);
  // velocity += force h; angle += velocity h.
  void UpdateVelocity(float h);
  // The rest rotations turned by angle about the tuning's axis; stored in fingerLocalRotation.
  FingerLocalRotations CalculateFingerRotations();

  void visit(engine::FieldVisitor& v);

  bool active = true;
  float targetAngle = 0;  // deg
  float angle = 0;        // deg
  float velocity = 0;     // deg/s
  float force = 0;        // deg/s^2, last controller output
  bool preBlocked = false;
  bool blocked = false;
  engine::Ref<engine::Transform> root, tip, mid;
  const FingerTuning* tuning = nullptr;  // owned by the HandAnimation; null: read-only finger
  FingerLocalRotations fingerLocalRotation;
  engine::Quat thisStartRot, tipStartRot, midStartRot;
  PDController pdController;
  engine::Vec3 colliderPos, preColliderPos;  // probe points of the last step

 private:
  engine::Vec3 alongLocal_{0, 1, 0};    // distal bone direction, in the tip's frame
  engine::Vec3 closingLocal_{0, 0, 1};  // where a positive bend moves the fingertip, same frame
};
