#pragma once
// Seeded pseudo-random numbers, identical on every platform (xoshiro128**), so that runs replay.
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { setSeed(seed); }
  void setSeed(uint64_t seed);

  uint32_t nextU32();
  // Integer in [min, maxExclusive); min when the range is empty.
  int range(int min, int maxExclusive);
  // Float in [min, max] (inclusive of both ends).
  float range(float min, float max);
  // Float in [0, 1].
  float value();
  Vec3 insideUnitSphere();
  Vec3 onUnitSphere();
  Vec2 insideUnitCircle();
  Quat rotation();

 private:
  uint32_t s_[4];
};

}  // namespace engine
