#pragma once
// ConfigurableJoint: a six-degree-of-freedom (D6) joint. In the joint frame (x = axis,
// y = secondaryAxis, z = x cross y) each linear and angular axis is Locked, Limited or Free;
// drives pull toward targetPosition / targetRotation and targetVelocity /
// targetAngularVelocity, all expressed in the joint frame of the connected body (or world),
// relative to the pose the joint was built in (identity / zero = that pose).
// Angular limits: x from lowAngularXLimit to highAngularXLimit; y and z symmetric. The y limit
// stays below 90 degrees (Euler XYZ). A Limited axis with a zero limit holds it.
#include "engine/physics/Joint.h"

namespace engine {

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class RotationDriveMode { XYAndZ, Slerp };
enum class JointProjectionMode { None, PositionAndRotation };

class ConfigurableJoint : public Joint {
  ZOV_COMPONENT(ConfigurableJoint)
 public:
  void visit(FieldVisitor& v) override;
  Frame frame() const override { return {axis_, secondaryAxis, configuredInWorldSpace}; }

  // Public settings: write them, then call apply() (or use the setters of Joint); every field
  // is re-read before each step anyway.
  Vec3 secondaryAxis{0, 1, 0};
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  SoftJointLimit linearLimit;
  SoftJointLimitSpring linearLimitSpring;
  SoftJointLimit lowAngularXLimit, highAngularXLimit, angularYLimit, angularZLimit;
  SoftJointLimitSpring angularXLimitSpring, angularYZLimitSpring;
  JointDrive xDrive, yDrive, zDrive, angularXDrive, angularYZDrive, slerpDrive;
  RotationDriveMode rotationDriveMode = RotationDriveMode::XYAndZ;
  Vec3 targetPosition{};
  Vec3 targetVelocity{};
  Quat targetRotation{};
  Vec3 targetAngularVelocity{};  // rad/s
  bool configuredInWorldSpace = false;
  bool swapBodies = false;  // kept for the designer
  JointProjectionMode projectionMode = JointProjectionMode::None;  // kept for the designer
  float projectionDistance = 0.1f, projectionAngle = 180;

  // Marks the settings changed (axis motions and limits are re-applied each step regardless).
  void apply() { changed(); }
};

}  // namespace engine
