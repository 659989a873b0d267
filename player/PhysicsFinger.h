#pragma once
// PhysicsFinger: one finger as a one-degree-of-freedom chain (proximal, middle and distal bone
// bend by the same angle about the tuning's axis), its angle driven towards targetAngle by a
// PD controller each physics step. Two sphere probes of 1 cm radius sit at the fingertip:
// `colliderPos` 2 cm along the tip's up and `preColliderPos` 1 cm further along its forward.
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
  static constexpr float kProbeUp = 0.02f;      // m along the tip's up
  static constexpr float kProbeAhead = 0.01f;   // m along the tip's forward, from colliderPos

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
};
