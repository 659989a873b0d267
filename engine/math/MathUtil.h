#pragma once
// Scalar helpers shared by every system. Angles are in degrees unless a name says radians.
#include <string>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-6f;

// Clamps v into [lo, hi]. With lo > hi the lower bound is tested first, so values below lo
// become lo and everything else becomes hi: defined, never a swap.
inline float clamp(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
inline int clamp(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Where v lies between a and b as 0..1 (clamped); 0 when a == b.
float inverseLerp(float a, float b, float v);

// t wrapped into [0, length); length must be positive.
float repeat(float t, float length);
// t bounced between 0 and length.
float pingPong(float t, float length);
// Shortest signed difference from angle a to angle b, in (-180, 180].
float deltaAngle(float a, float b);
// Lerp between angles along the shortest way.
float lerpAngle(float a, float b, float t);
// Moves current towards target by at most maxDelta; never overshoots.
float moveTowards(float current, float target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
// Critically damped spring towards target; currentVelocity is carried between calls.
// smoothTime in seconds (floored at 1e-4), maxSpeed in units per second.
float smoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed, float deltaTime);
float sign(float v);  // 1 for v >= 0, -1 otherwise
bool approximately(float a, float b);

// Text for a float with at most 7 significant digits and no trailing zeros ("1.9", "0.45",
// "-3", "1e-07"); the same for every caller so logs and reports compare as text.
std::string formatFloat(float v);

}  // namespace engine
