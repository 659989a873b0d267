#pragma once
// 2-vector, used for thumbsticks in [-1, 1] and planar maths.
#include <cmath>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr bool operator==(const Vec2&) const = default;

  float magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  // Unit vector, or zero for vectors shorter than 1e-5.
  Vec2 normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? Vec2{x / m, y / m} : Vec2{};
  }

  static constexpr Vec2 zero() { return {0, 0}; }
  static constexpr Vec2 one() { return {1, 1}; }
  static constexpr Vec2 up() { return {0, 1}; }
  static constexpr Vec2 right() { return {1, 0}; }
};

inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }
inline constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }
// Unsigned angle between a and b in degrees, 0 when either is zero.
float angle(Vec2 a, Vec2 b);
// Signed angle from a to b in degrees (counter-clockwise positive), in (-180, 180].
float signedAngle(Vec2 a, Vec2 b);
Vec2 lerp(Vec2 a, Vec2 b, float t);
Vec2 moveTowards(Vec2 current, Vec2 target, float maxDistance);
Vec2 clampMagnitude(Vec2 v, float maxLength);

}  // namespace engine
