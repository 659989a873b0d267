#pragma once
// Comparison helpers for the math tables: vectors component-wise, rotations up to the sign of
// the quaternion (q and -q are the same rotation).
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace engine {
inline std::ostream& operator<<(std::ostream& o, const Vec2& v) { return o << "(" << v.x << ", " << v.y << ")"; }
inline std::ostream& operator<<(std::ostream& o, const Vec3& v) {
  return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& o, const Quat& q) {
  return o << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
}  // namespace engine

namespace zovtest {

inline ::testing::AssertionResult vecNear(const engine::Vec3& a, const engine::Vec3& b, float tol = 1e-5f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs expected " << b << " (tol " << tol << ")";
}

inline ::testing::AssertionResult vecNear(const engine::Vec2& a, const engine::Vec2& b, float tol = 1e-5f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs expected " << b << " (tol " << tol << ")";
}

// Same rotation: components equal up to a common sign.
inline ::testing::AssertionResult sameRotation(const engine::Quat& a, const engine::Quat& b, float tol = 1e-5f) {
  auto near = [&](float s) {
    return std::fabs(a.x - s * b.x) <= tol && std::fabs(a.y - s * b.y) <= tol && std::fabs(a.z - s * b.z) <= tol &&
           std::fabs(a.w - s * b.w) <= tol;
  };
  if (near(1.0f) || near(-1.0f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " is not the rotation " << b << " (tol " << tol << ")";
}

}  // namespace zovtest
