#pragma once
// A hash over the float bits of a list of positions, for the physics benchmarks to show that
// two runs (ours and bare Bullet, or two thread counts) ended bit for bit alike: equal hashes
// mean equal bits. FNV-1a style over whole 32-bit words; the printed values are compared across
// runs of the same build only.
#include "engine/math/Vec3.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zovbench {

inline uint64_t hashPositions(const std::vector<engine::Vec3>& ps) {
  uint64_t h = 1469598103934665603ull;
  for (const engine::Vec3& p : ps)
    for (float f : {p.x, p.y, p.z}) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      h = (h ^ bits) * 1099511628211ull;
    }
  return h;
}

}  // namespace zovbench
