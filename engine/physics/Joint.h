#pragma once
// Joint: the common part of the joints that tie this object's Rigidbody to a connected body (or
// to the world when there is none). Settings may change at any time and apply from the next
// step. A joint breaks when the force it transmits exceeds breakForce (N) or its torque exceeds
// breakTorque (N m), measured per step whatever the step length; then every enabled component
// of its object gets onJointBroke(force) and the joint component is destroyed.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <limits>
#include <memory>

namespace engine {

namespace physics_detail {
struct JointState;
}
class PhysicsWorld;
class Rigidbody;

// Drive of one axis: force = positionSpring * (target - x) + positionDamper * (targetVelocity - v),
// capped at maximumForce. Solved implicitly, so any stiffness is stable.
struct JointDrive {
  float positionSpring = 0;   // N/m or N m/rad
  float positionDamper = 0;   // N s/m or N m s/rad
  float maximumForce = std::numeric_limits<float>::max();  // N or N m
  void visit(FieldVisitor& v);
  bool active() const { return positionSpring > 0 || positionDamper > 0; }
};

struct SoftJointLimit {
  float limit = 0;           // m (linear) or degrees (angular)
  float bounciness = 0;      // 0..1
  float contactDistance = 0; // kept for the designer
  void visit(FieldVisitor& v);
};

// With a spring or damper the limit is soft: past it the axis is pulled back by
// spring * overshoot + damper * speed (N/m or N m/rad), solved implicitly.
struct SoftJointLimitSpring {
  float spring = 0;
  float damper = 0;
  void visit(FieldVisitor& v);
};

class Joint : public Component {
 public:
  ~Joint() override;
  void visit(FieldVisitor& v) override;
  void onEnable() override;
  void onDisable() override;

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void setConnectedBody(Rigidbody* b);
  // Anchor in this body's local frame (m).
  const Vec3& anchor() const { return anchor_; }
  void setAnchor(const Vec3& a);
  // Anchor in the connected body's local frame, or in world space without a connected body.
  // With autoConfigureConnectedAnchor it follows the anchor (computed when the joint is built).
  Vec3 connectedAnchor() const;
  void setConnectedAnchor(const Vec3& a);
  bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
  void setAutoConfigureConnectedAnchor(bool a);
  // Primary axis (the joint frame's x), in this body's local frame (m, unit after use).
  const Vec3& axis() const { return axis_; }
  void setAxis(const Vec3& a);
  float breakForce() const { return breakForce_; }
  void setBreakForce(float f) { breakForce_ = f; }
  float breakTorque() const { return breakTorque_; }
  void setBreakTorque(float t) { breakTorque_ = t; }
  // Collisions between the two joined bodies (off by default).
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool e);

  // Force and torque the joint applied to this body in the last step (N, N m, world); measured
  // for breakable joints only (finite breakForce or breakTorque), zero otherwise.
  Vec3 currentForce() const;
  Vec3 currentTorque() const;
  PhysicsWorld* physicsWorld() const;
  physics_detail::JointState& physicsState() const { return *state_; }

  // Joint frame description for the builder (internal).
  struct Frame {
    Vec3 primary{1, 0, 0};
    Vec3 secondary{0, 1, 0};
    bool worldSpace = false;
  };
  virtual Frame frame() const { return {axis_, {0, 1, 0}, false}; }

 protected:
  Joint();
  void changed();  // any setting: re-applied before the next step

  Ref<Rigidbody> connectedBody_;
  Vec3 anchor_{};
  Vec3 connectedAnchor_{};
  bool autoConfigureConnectedAnchor_ = true;
  Vec3 axis_{1, 0, 0};
  float breakForce_ = std::numeric_limits<float>::infinity();
  float breakTorque_ = std::numeric_limits<float>::infinity();
  bool enableCollision_ = false;
  bool enablePreprocessing_ = true;
  float massScale_ = 1, connectedMassScale_ = 1;

 private:
  std::unique_ptr<physics_detail::JointState> state_;
};

}  // namespace engine
