#pragma once
// Hand sides for per-hand code: records are kept in arrays indexed by HandSide (LeftHand = 0,
// RightHand = 1), and the one mapping onto the left/right member pairs of types outside this
// folder (VRInput, VRRig) is bySide().
#include "game/GameEnums.h"

inline constexpr HandSide kHandSides[2] = {HandSide::LeftHand, HandSide::RightHand};

constexpr int sideIndex(HandSide s) { return static_cast<int>(s); }
constexpr bool isLeft(HandSide s) { return s == HandSide::LeftHand; }
constexpr HandSide sideOf(bool left) { return left ? HandSide::LeftHand : HandSide::RightHand; }

// This side's member of a left/right pair.
template <class T>
constexpr T& bySide(HandSide s, T& left, T& right) {
  return isLeft(s) ? left : right;
}
