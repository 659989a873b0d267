#pragma once
// Rigidbody: makes its object (and the colliders on it and on child objects without a body of
// their own) a simulated body. The Transform and the simulated body stay in sync both ways:
// physics writes the pose back after every step, and writing the Transform (or an ancestor's)
// teleports the body before the next step, keeping its velocity.
//
// Units: kg, m, s, rad/s for angular velocities; forces in N, torques in N m.
// Forces added outside a physics step accumulate into the next step only and are then cleared.
// Velocity change per step by mode: Force F*h/m, Acceleration a*h, Impulse J/m, VelocityChange
// dv (Acceleration and VelocityChange ignore mass; torques use the world inverse inertia the
// same way). A disabled Rigidbody component counts as absent: its colliders become static or
// join the next body up the hierarchy.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/ForceAccumulator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <memory>

namespace engine {

namespace physics_detail {
struct BodyState;
}
class PhysicsWorld;

enum RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126
};  // bit flags in an int; the axes are world axes
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

class Rigidbody final : public Component {
  ZOV_COMPONENT(Rigidbody)
 public:
  Rigidbody();
  ~Rigidbody() override;

  void visit(FieldVisitor& v) override;
  // mass > 0 kg, drags >= 0, iteration counts 1..kMaxSolverIterations.
  std::string checkFields() const override;
  void onEnable() override;
  void onDisable() override;

  // --- settings (each takes effect at the next step at the latest) ---
  float mass() const { return mass_; }
  void setMass(float kg);  // clamped to >= 1e-7
  // Linear drag: velocity shrinks by 1/(1 + drag*h) per step of h seconds (1/s).
  float drag() const { return drag_; }
  void setDrag(float perSecond);
  float angularDrag() const { return angularDrag_; }  // as drag, for the angular velocity
  void setAngularDrag(float perSecond);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool);
  // Kinematic bodies are moved only by their Transform or movePosition/moveRotation; forces
  // are ignored. Toggling keeps the pose; the velocity restarts at zero.
  bool isKinematic() const { return isKinematic_; }
  void setIsKinematic(bool);
  int constraints() const { return constraints_; }
  void setConstraints(int flags);

  // --- state ---
  Vec3 velocity() const;  // of the centre of mass (m/s, world)
  void setVelocity(const Vec3& mps);
  Vec3 angularVelocity() const;  // rad/s, world
  void setAngularVelocity(const Vec3& radPerSec);

  // Centre of mass in the body's local frame (m). Automatic by default: the volume-weighted
  // centroid of the body's solid colliders. Setting it switches automatic off; reset turns it on.
  Vec3 centerOfMass() const;
  void setCenterOfMass(const Vec3& local);
  void resetCenterOfMass();
  // Inline (as the pushes below): a push at a point needs it every step.
  Vec3 worldCenterOfMass() const {
    const Transform& t = transform();
    return t.position() + t.rotation() * centerOfMass();
  }
  bool automaticCenterOfMass() const { return automaticCenterOfMass_; }
  // Principal moments of inertia (kg m^2) and the rotation of the principal axes relative to
  // the body's frame. Automatic by default (from the colliders, uniform density).
  Vec3 inertiaTensor() const;
  void setInertiaTensor(const Vec3& diag);
  void resetInertiaTensor();
  Quat inertiaTensorRotation() const;
  bool automaticInertiaTensor() const { return automaticInertiaTensor_; }
  void setInertiaTensorRotation(const Quat&);
  // The angular speed is capped at this value every step (rad/s, default 7). There is no other
  // cap: fast spins integrate exactly.
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void setMaxAngularVelocity(float radPerSec);
  // The fastest a contact may push this body out of an overlap (m/s; default 1e32: no cap).
  // A pair's smaller cap applies.
  float maxDepenetrationVelocity() const { return maxDepenetrationVelocity_; }
  void setMaxDepenetrationVelocity(float);
  // Bullet has one iteration count for the whole world: the highest requested by any body.
  // Each iteration costs a pass over every contact and joint of the world, so a count beyond
  // kMaxSolverIterations is refused at load and clamped by the setter (1..255).
  static constexpr int kMaxSolverIterations = 255;
  int solverIterations() const { return solverIterations_; }
  void setSolverIterations(int);
  // Stored for the designer; Bullet's solver has a single iteration count. Same range.
  int solverVelocityIterations() const { return solverVelocityIterations_; }
  void setSolverVelocityIterations(int);
  CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
  void setCollisionDetectionMode(CollisionDetectionMode);
  // Stored for the designer; transforms always show the last step's pose.
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void setInterpolation(RigidbodyInterpolation i) { interpolation_ = i; }

  // Body pose: the simulated pose (equal to the Transform's right after a step).
  Vec3 position() const;
  Quat rotation() const;
  // Kinematic moves: reach the pose during the next step, carrying along what they touch.
  // On a dynamic body they teleport.
  void movePosition(const Vec3&);
  void moveRotation(const Quat&);

  // Kinematic bodies ignore pushes, and non-finite ones are dropped.
  void addForce(const Vec3& f, ForceMode m = ForceMode::Force) {
    if (!isKinematic_ && f.isFinite()) pushes_.addForce(f, m);
  }
  void addRelativeForce(const Vec3& f, ForceMode m = ForceMode::Force);
  void addTorque(const Vec3& t, ForceMode m = ForceMode::Force) {
    if (!isKinematic_ && t.isFinite()) pushes_.addTorque(t, m);
  }
  void addRelativeTorque(const Vec3& t, ForceMode m = ForceMode::Force);
  // A push at a world point: the push at the centre of mass plus its moment about it.
  void addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode m = ForceMode::Force) {
    if (isKinematic_ || !f.isFinite() || !worldPoint.isFinite()) return;
    addForce(f, m);
    addTorque(cross(worldPoint - worldCenterOfMass(), f), m);
  }
  // Pushes away from center (lowered by upwardsModifier for the direction), strength falling
  // linearly from force at the centre to nothing at radius, measured to the centre of mass;
  // applied at the centre of mass. radius <= 0 means no falloff.
  void addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier = 0,
                         ForceMode m = ForceMode::Force);
  Vec3 getPointVelocity(const Vec3& worldPoint) const;
  Vec3 getRelativePointVelocity(const Vec3& localPoint) const;

  bool isSleeping() const;
  void sleep();
  void wakeUp();

  PhysicsWorld* physicsWorld() const;
  // Internal to the physics layer (opaque outside it).
  physics_detail::BodyState& physicsState() const { return *state_; }
  ForceAccumulator& pendingPushes() { return pushes_; }

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::BodyState;
  void changed(int what);

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = None;   // read with the pushes by every step
  ForceAccumulator pushes_;  // since the last step; next to the flag every push reads
  Vec3 centerOfMass_{};
  bool automaticCenterOfMass_ = true;
  Vec3 inertiaTensor_{1, 1, 1};
  Quat inertiaTensorRotation_{};
  bool automaticInertiaTensor_ = true;
  float maxAngularVelocity_ = 7.0f;
  float maxDepenetrationVelocity_ = 1e32f;
  int solverIterations_ = 6;
  int solverVelocityIterations_ = 1;
  CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;

  std::unique_ptr<physics_detail::BodyState> state_;
};

}  // namespace engine
