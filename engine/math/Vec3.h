#pragma once
// 3-vector: positions in metres, velocities in m/s, forces in newtons. y up, z forward, x right.
#include <cmath>

namespace engine {

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  // Unit vector, or zero for vectors shorter than 1e-5 (never NaN).
  Vec3 normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? Vec3{x / m, y / m, z / m} : Vec3{};
  }
  // x * 0 is +-0 for every finite x and NaN for an infinity or a NaN: exact and branch-free.
  bool isFinite() const { return x * 0.0f + y * 0.0f + z * 0.0f == 0.0f; }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 down() { return {0, -1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 back() { return {0, 0, -1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 left() { return {-1, 0, 0}; }
};

inline constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }
inline constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Component-wise product.
inline constexpr Vec3 scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(const Vec3& a, const Vec3& b) { return (a - b).magnitude(); }
inline Vec3 min(const Vec3& a, const Vec3& b) {
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
inline Vec3 max(const Vec3& a, const Vec3& b) {
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

// t clamped to [0, 1].
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t);
// Projection of v onto the line along onto; zero when onto is (near) zero.
Vec3 project(const Vec3& v, const Vec3& onto);
// v with its component along planeNormal removed; v itself when the normal is zero.
Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal);
Vec3 reflect(const Vec3& v, const Vec3& normal);
// Unsigned angle in degrees in [0, 180]; 0 when either vector is (near) zero.
float angle(const Vec3& from, const Vec3& to);
// Angle from -> to in degrees, signed by the side of axis the rotation turns about, in [-180, 180].
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistance);
Vec3 clampMagnitude(const Vec3& v, float maxLength);
// Component-wise critically damped spring; see the scalar smoothDamp.
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& currentVelocity, float smoothTime,
                float maxSpeed, float deltaTime);
// Spherical interpolation of directions and lengths; t clamped.
Vec3 slerp(const Vec3& a, const Vec3& b, float t);
// Rotates current towards target by at most maxRadians and changes its length by at most maxMagnitude.
Vec3 rotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxMagnitude);
// Builds unit a, and b made orthogonal to a and unit (a fallback axis when they are parallel).
void orthoNormalize(Vec3& a, Vec3& b);
// Any unit vector perpendicular to v (v need not be unit; zero gives right()).
Vec3 anyPerpendicular(const Vec3& v);

}  // namespace engine
