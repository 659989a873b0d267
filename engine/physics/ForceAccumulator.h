#pragma once
// ForceAccumulator: what a rigid body has been pushed with since its last physics step, one sum
// per force mode, world space: N, m/s^2, N s, m/s and N m, rad/s^2, N m s, rad/s. The physics
// step turns the sums into velocity changes and clears them. Plain data with inline adds: every
// tracker and hand pushes its body once or twice per step.
#include "engine/math/Vec3.h"

#include <cstdint>

namespace engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct ForceAccumulator {
  // Bits of `used`, one per sum; a sum whose bit is clear is zero.
  enum : uint8_t {
    kForce = 1 << 0,
    kAccel = 1 << 1,
    kImpulse = 1 << 2,
    kVelChange = 1 << 3,
    kTorque = 1 << 4,
    kAngAccel = 1 << 5,
    kAngImpulse = 1 << 6,
    kAngVelChange = 1 << 7,
    kLinear = kForce | kAccel | kImpulse | kVelChange,
    kAngular = kTorque | kAngAccel | kAngImpulse | kAngVelChange,
  };

  Vec3 force, accel, impulse, velChange;
  Vec3 torque, angAccel, angImpulse, angVelChange;
  uint8_t used = 0;

  void addForce(const Vec3& f, ForceMode m) {
    switch (m) {
      case ForceMode::Force: force += f; used |= kForce; break;
      case ForceMode::Acceleration: accel += f; used |= kAccel; break;
      case ForceMode::Impulse: impulse += f; used |= kImpulse; break;
      case ForceMode::VelocityChange: velChange += f; used |= kVelChange; break;
    }
  }
  void addTorque(const Vec3& t, ForceMode m) {
    switch (m) {
      case ForceMode::Force: torque += t; used |= kTorque; break;
      case ForceMode::Acceleration: angAccel += t; used |= kAngAccel; break;
      case ForceMode::Impulse: angImpulse += t; used |= kAngImpulse; break;
      case ForceMode::VelocityChange: angVelChange += t; used |= kAngVelChange; break;
    }
  }
  void clear() { *this = ForceAccumulator{}; }
};

}  // namespace engine
