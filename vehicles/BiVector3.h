#pragma once
// BiVector3: a force (p, N, world) and a torque (q, N m, world, about a stated point) carried
// together, so the surfaces' contributions add up in one value.
#include "engine/math/Vec3.h"
#include "engine/scene/FieldVisitor.h"

struct BiVector3 {
  engine::Vec3 p;  // force (N)
  engine::Vec3 q;  // torque (N m)

  BiVector3() = default;
  BiVector3(const engine::Vec3& force, const engine::Vec3& torque) : p(force), q(torque) {}

  void visit(engine::FieldVisitor& v) {
    v.field("p", p);
    v.field("q", q);
  }
};

inline BiVector3 operator+(const BiVector3& a, const BiVector3& b) { return {a.p + b.p, a.q + b.q}; }
inline BiVector3 operator*(const BiVector3& a, float s) { return {a.p * s, a.q * s}; }
inline BiVector3 operator*(float s, const BiVector3& a) { return a * s; }
