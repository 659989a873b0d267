#pragma once
// WheelCollider: a ray-suspension wheel for vehicles. It belongs to the nearest Rigidbody on its
// object or an ancestor (the chassis) and pushes that body; it has no collision shape of its own
// (the chassis colliders should leave room for it). Each step a ray from the wheel's centre
// (its Transform plus center) goes down the Transform's -up axis over suspensionDistance +
// radius, ignoring the chassis' own colliders and triggers.
//
// Suspension: spring (N/m) and damper (N s/m) around targetPosition (0 = fully extended,
// 1 = fully compressed), plus the wheel's share of the chassis weight, so a car at rest sits
// at its target height; that load pushes the chassis along the ground's contact normal.
// Tyres: grip up to the friction curves' limits times the load, along the wheel's forward axis
// (turned by steerAngle, degrees, about the Transform's up) and sideways.
// Motor and brake torques (N m) act on the wheel's spin.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider;
class Rigidbody;
class PhysicsWorld;

struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;
  void visit(FieldVisitor& v);
  // Friction coefficient for a slip (rises to the extremum, falls to the asymptote, then flat).
  float evaluate(float slip) const;
};

struct SuspensionSpring {
  float spring = 35000;       // N/m
  float damper = 4500;        // N s/m
  float targetPosition = 0.5f;
  void visit(FieldVisitor& v);
};

struct WheelHit {
  Vec3 point;
  Vec3 normal;
  Vec3 forwardDir, sidewaysDir;
  float force = 0;        // suspension force (N)
  float forwardSlip = 0;  // slip ratio
  float sidewaysSlip = 0;
  Collider* collider = nullptr;
};

class WheelCollider final : public Component {
  ZOV_COMPONENT(WheelCollider)
 public:
  void visit(FieldVisitor& v) override;
  void onEnable() override;
  void onDisable() override;

  Vec3 center{};              // wheel centre in the Transform's frame (m)
  float radius = 0.5f;        // m
  float mass = 20;            // kg (spin inertia 0.5 m r^2)
  float wheelDampingRate = 0.25f;  // N m s / rad
  float suspensionDistance = 0.3f;  // m
  float forceAppPointDistance = 0;  // m above the contact where tyre forces act
  SuspensionSpring suspensionSpring;
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
  float motorTorque = 0;      // N m, positive drives forward
  float brakeTorque = 0;      // N m
  float steerAngle = 0;       // degrees about the Transform's up

  bool isGrounded() const { return grounded_; }
  bool getGroundHit(WheelHit& hit) const;
  float rpm() const;
  float rotationSpeed() const { return omega_; }  // rad/s
  // The wheel's world pose for its visual (centre on the suspension, steered and spun).
  void getWorldPose(Vec3& position, Quat& rotation) const;
  Rigidbody* attachedRigidbody() const { return body_; }
  PhysicsWorld* physicsWorld() const;

 private:
  friend class PhysicsWorld;
  bool registered_ = false;
  Rigidbody* body_ = nullptr;
  bool grounded_ = false;
  WheelHit hit_;
  float omega_ = 0;       // spin (rad/s)
  float spinAngle_ = 0;   // degrees
  float extension_ = 0;   // from the centre down to the wheel centre (m)
  // Impulses of this step, applied after every wheel has measured the same state.
  Vec3 suspImpulse_{}, suspPoint_{}, tyreImpulse_{}, tyrePoint_{};
  Rigidbody* ground_ = nullptr;
 public:
  // Internal: advances the wheel by one step of h seconds (called by the physics world).
  void step(PhysicsWorld& w, float h, int wheelsOnBody);
  void applyImpulses();
  void setBody(Rigidbody* b) { body_ = b; }
  bool registered() const { return registered_; }
  void setRegistered(bool r) { registered_ = r; }
};

}  // namespace engine
