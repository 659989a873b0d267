#pragma once
// ForceAccumulator: what a rigid body has been pushed with since its last physics step, one sum
// per force mode, world space: N, m/s^2, N s, m/s and N m, rad/s^2, N m s, rad/s. The physics
// step turns the used sums into velocity changes and clears them. Plain data with inline adds: every
// tracker and hand pushes its body once or twice per step.
#include "engine/math/Vec3.h"

#include <cstdint>

namespace engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct ForceAccumulator {
  // Bits of `used`, one per sum. A sum whose bit is clear holds no meaning (it is not zeroed
  // between steps: clearing is one store and the next add starts it afresh).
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

  // Force and torque first: the sums trackers and hands use every step share a cache line
  // with the bits.
  Vec3 force, torque;
  uint8_t used = 0;
  Vec3 accel, impulse, velChange;
  Vec3 angAccel, angImpulse, angVelChange;

  void addForce(const Vec3& f, ForceMode m) {
    switch (m) {
      case ForceMode::Force: add(force, f, kForce); break;
      case ForceMode::Acceleration: add(accel, f, kAccel); break;
      case ForceMode::Impulse: add(impulse, f, kImpulse); break;
      case ForceMode::VelocityChange: add(velChange, f, kVelChange); break;
    }
  }
  void addTorque(const Vec3& t, ForceMode m) {
    switch (m) {
      case ForceMode::Force: add(torque, t, kTorque); break;
      case ForceMode::Acceleration: add(angAccel, t, kAngAccel); break;
      case ForceMode::Impulse: add(angImpulse, t, kAngImpulse); break;
      case ForceMode::VelocityChange: add(angVelChange, t, kAngVelChange); break;
    }
  }
  void clear() { used = 0; }

 private:
  void add(Vec3& sum, const Vec3& v, uint8_t bit) {
    sum = (used & bit) ? sum + v : v;
    used |= bit;
  }
};

}  // namespace engine
