#pragma once
// HingeJoint: rotation about one axis (this body's local axis through the anchor). Angles in
// degrees, measured from the pose the joint was built in, positive by the left-hand rule about
// the axis as seen in the connected body's frame.
#include "engine/physics/Joint.h"

namespace engine {

struct JointLimits {
  float min = 0, max = 0;  // degrees
  float bounciness = 0;
  void visit(FieldVisitor& v);
};
struct JointSpring {
  float spring = 0;          // N m / rad
  float damper = 0;          // N m s / rad
  float targetPosition = 0;  // degrees
  void visit(FieldVisitor& v);
};
// The motor holds targetVelocity about the axis with at most `force`; with freeSpin it only
// speeds the hinge up, never brakes it. Motor and spring are exclusive (the motor wins).
struct JointMotor {
  float targetVelocity = 0;  // degrees per second
  float force = 0;           // N m
  bool freeSpin = false;
  void visit(FieldVisitor& v);
};

class HingeJoint : public Joint {
  ZOV_COMPONENT(HingeJoint)
 public:
  void visit(FieldVisitor& v) override;
  bool useLimits = false;
  JointLimits limits;
  bool useSpring = false;
  JointSpring spring;
  bool useMotor = false;
  JointMotor motor;
  // Current angle (degrees) and angular speed (degrees per second) about the axis.
  float angle() const;
  float velocity() const;
  void apply() { changed(); }
};

}  // namespace engine
