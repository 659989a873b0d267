#pragma once
// Rotation quaternion (x, y, z, w). The product a * b applies b first, then a.
// Euler angles are in degrees and apply z, then x, then y. Angle-axis angles run 0..360.
// Operations accept non-unit quaternions and give defined results (they normalise where it
// matters); the zero quaternion is kept as a value so callers can test for "unset".
#include "engine/math/Vec3.h"

namespace engine {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  // Rotation of angleDeg about axis (normalised here; a zero axis gives identity).
  static Quat angleAxis(float angleDeg, const Vec3& axis);
  // Rotation about z by ez, then x by ex, then y by ey (degrees).
  static Quat euler(float ex, float ey, float ez);
  static Quat euler(const Vec3& e) { return euler(e.x, e.y, e.z); }
  // Shortest rotation taking direction from onto direction to. Opposite vectors turn 180 degrees
  // about an axis perpendicular to from; a zero vector gives identity.
  static Quat fromToRotation(const Vec3& from, const Vec3& to);
  // Rotation whose forward (z) is along forward and whose up is as close to up as possible.
  // A zero forward gives identity; forward parallel to up falls back to the shortest rotation
  // from world forward onto forward.
  static Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3::up());

  constexpr bool operator==(const Quat&) const = default;

  Quat operator*(const Quat& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  // Rotates v (assumes a unit quaternion, as the usual formula does).
  Vec3 operator*(const Vec3& v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }

  float norm() const { return std::sqrt(x * x + y * y + z * z + w * w); }
  // Unit quaternion; identity for a (near) zero one.
  Quat normalized() const;
  // Conjugate divided by the squared norm, so q * inverse(q) is identity for any non-zero q;
  // the zero quaternion maps to itself.
  Quat inverse() const;
  Quat conjugate() const { return {-x, -y, -z, w}; }
  // Branch-free, as Vec3::isFinite.
  bool isFinite() const { return x * 0.0f + y * 0.0f + z * 0.0f + w * 0.0f == 0.0f; }
  bool isZero() const { return x == 0 && y == 0 && z == 0 && w == 0; }

  // Euler angles (degrees) with each angle in [0, 360): x read back in [-90, 90] then folded.
  Vec3 eulerAngles() const;
  // Angle in [0, 360] degrees and a unit axis; identity (or zero) gives 0 about (1, 0, 0).
  void toAngleAxis(float& angleDeg, Vec3& axis) const;

  static constexpr float dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle between two rotations in degrees, [0, 180].
  static float angle(const Quat& a, const Quat& b);
  // Spherical interpolation along the shortest way, t clamped to [0, 1].
  static Quat slerp(const Quat& a, const Quat& b, float t);
  static Quat slerpUnclamped(const Quat& a, const Quat& b, float t);
  // Normalised linear interpolation along the shortest way, t clamped.
  static Quat lerp(const Quat& a, const Quat& b, float t);
  // Turns from towards to by at most maxDegrees.
  static Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
};

}  // namespace engine
