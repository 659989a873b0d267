/*
 * Scalar helpers for interpolation, wrapping, angles in degrees and smoothing, plus float text.
 * repeat() is the base of the cyclic ones: pingPong() folds its result, and deltaAngle() uses it
 * to find the shortest turn for lerpAngle() and moveTowardsAngle(). smoothDamp() keeps its
 * velocity with the caller, who passes the same variable on each step.
 */
#include "engine/math/MathUtil.h"

#include <cmath>
#include <cstdio>

namespace engine {

float inverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return clamp01((v - a) / (b - a));
}

float repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  // floor() makes negative input wrap upwards: -30 with length 360 gives -30 + 360 = 330.
  const float r = clamp(t - std::floor(t / length) * length, 0.0f, length);
  // A tiny negative t rounds up to exactly length; wrap it so the range stays half-open.
  return r >= length ? 0.0f : r;
}

float pingPong(float t, float length) {
  t = repeat(t, length * 2.0f);
  // With length 3, t = 4 gives 3 - |4 - 3| = 2, already on the way back.
  return length - std::fabs(t - length);
}

float deltaAngle(float a, float b) {
  float d = repeat(b - a, 360.0f);
  // Brings the result into (-180, 180]: from 10 to 350 is 340, which becomes -20.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
  float d = deltaAngle(current, target);
  // Returns target as given, which may be a whole turn away from current + d.
  if (-maxDelta < d && d < maxDelta) return target;
  return moveTowards(current, current + d, maxDelta);
}

float smoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed, float deltaTime) {
  smoothTime = std::fmax(0.0001f, smoothTime);
  // Also keeps the division by deltaTime below valid; the velocity stays as it was.
  if (!(deltaTime > 0.0f)) return current;
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Rational approximation of exp(-x), the decay over this step.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the distance handled per step is what enforces maxSpeed.
  change = clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // Never overshoot the original target.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    // output now equals originalTo, so this sets the velocity to zero.
    currentVelocity = (output - originalTo) / deltaTime;
  }
  return output;
}

float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

bool approximately(float a, float b) {
  // Relative tolerance for large values, with an absolute floor of 1e-6 near zero.
  return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1e-6f);
}

std::string formatFloat(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0.0f) return "0";  // also folds -0
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

}  // namespace engine
