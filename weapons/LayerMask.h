#pragma once
// Layer masks as designers set them: an int whose bit n stands for physics layer n (0..31).
#include <cstdint>

inline bool inLayerMask(int mask, int layer) {
  return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u) != 0;
}
