/*
 * Expands a 64-bit seed into four state words and derives every draw from nextU32(), so a sequence
 * depends on the seed and on the order of calls. The shape samplers retry until a point fits, so
 * they consume a varying number of draws.
 */
#include "engine/runtime/Random.h"

#include "engine/math/MathUtil.h"

#include <cmath>

namespace engine {

namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
// k must be 1 to 31; 0 would shift by 32, which is undefined.
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::setSeed(uint64_t seed) {
  const uint64_t a = splitmix(seed), b = splitmix(seed);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would yield zeros forever, since the update only shifts, rotates and xors.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::nextU32() {
  const uint32_t result = rotl(s_[1] * 5, 7) * 9;
  const uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened first because the span can reach 2^32 - 1. With min 10, maxExclusive 13 and a draw of
  // 2^31, the offset is 1 and the result 11.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Multiply-shift keeps the draw unbiased enough for gameplay and is branch-free.
  // The offset may exceed INT_MAX for wide ranges: add in 64 bits (the sum is in range).
  const uint64_t offset = (static_cast<uint64_t>(nextU32()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

// Keeps 24 bits, which a float holds exactly; the divisor is the largest such value, so 1.0 can
// occur.
float Random::value() { return static_cast<float>(nextU32() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::range(float min, float max) { return min + (max - min) * value(); }

Vec3 Random::insideUnitSphere() {
  for (;;) {
    const Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

Vec3 Random::onUnitSphere() {
  for (;;) {
    const Vec3 p = insideUnitSphere();
    // Points within 0.01 of the centre are redrawn, as their direction would be imprecise or
    // undefined.
    if (p.sqrMagnitude() > 1e-4f) return p.normalized();
  }
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    const Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

Quat Random::rotation() {
  // Uniform rotation (Shoemake).
  const float u1 = value(), u2 = value() * 2.0f * kPi, u3 = value() * 2.0f * kPi;
  const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  return Quat{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.normalized();
}

}  // namespace engine
