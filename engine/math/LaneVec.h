#pragma once
// LaneVec3 and LaneQuat: a Vec3 and a Quat held in four float lanes, with the Vec3 / Quat
// operators, for code that chains many vector operations per body per physics step (the
// trackers). Values stay in vector registers from the pose reads to the body calls, where the
// same chain in Vec3 splits into three scalars each and spills; the call site still reads as
// plain vector maths.
//
// Contract: every operation gives the bits of the Vec3 / Quat operation it is named after
// (Float4's contract: the same IEEE single-precision operations in the same order), so code
// moved between the two forms keeps its results. Conversions: from Vec3 / Quat implicitly
// (a load), back explicitly (vec3(), quat() or store()), so that no expression silently picks
// between the two kinds of operators.
#include "engine/math/Float4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace engine {

struct LaneVec3 {
  f4::Float4 v;

  LaneVec3() : v(f4::zero()) {}
  LaneVec3(const Vec3& p) : v(f4::load3(p)) {}  // NOLINT: implicit, a load
  explicit LaneVec3(f4::Float4 lanes) : v(lanes) {}
  // A named maker, not a three-float constructor: `f({x, y, z})` must keep meaning a Vec3 for
  // functions that take either form.
  static LaneVec3 of(float x, float y, float z) { return LaneVec3{f4::set(x, y, z, 0)}; }

  Vec3 vec3() const { return f4::toVec3(v); }
  // Writes x, y and z into out (no round trip through a temporary).
  void store(Vec3& out) const { f4::store3(out, v); }
  float z() const { return f4::lane2(v); }

  float magnitude() const { return f4::length3(v); }
  bool isFinite() const { return f4::isFinite3(v); }
  // All three components exactly zero (either sign): as `== Vec3{}`.
  bool isZero() const { return f4::isZero3(v); }
};

inline LaneVec3 operator+(LaneVec3 a, LaneVec3 b) { return LaneVec3{a.v + b.v}; }
inline LaneVec3 operator-(LaneVec3 a, LaneVec3 b) { return LaneVec3{a.v - b.v}; }
inline LaneVec3 operator*(LaneVec3 a, float s) { return LaneVec3{a.v * s}; }

// Components whose keep flag is false set to zero.
inline LaneVec3 maskAxes(LaneVec3 a, bool keepX, bool keepY, bool keepZ) {
  return LaneVec3{f4::mask3(a.v, keepX, keepY, keepZ)};
}

struct LaneQuat {
  f4::Float4 q;

  LaneQuat() : q(f4::set(0, 0, 0, 1)) {}
  LaneQuat(const Quat& r) : q(f4::load4(r)) {}  // NOLINT: implicit, a load
  explicit LaneQuat(f4::Float4 lanes) : q(lanes) {}

  Quat quat() const {
    Quat r;
    f4::store4(r, q);
    return r;
  }
  void store(Quat& out) const { f4::store4(out, q); }

  LaneQuat conjugate() const { return LaneQuat{f4::conjugate(q)}; }
  // Rotates v, as Quat::operator*(Vec3) (unit quaternions).
  LaneVec3 operator*(LaneVec3 v) const { return LaneVec3{f4::rotate(q, v.v)}; }
};

}  // namespace engine
