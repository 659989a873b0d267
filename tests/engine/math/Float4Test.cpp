// Float4 promises the scalar Vec3/Quat results bit for bit, in the SSE2 form and in the portable
// form alike: every operation is checked against the scalar formula it replaces, over random
// values and the edge values where a wrong lane order or a fused operation would show (signed
// zeros, tiny and huge magnitudes).
#include "engine/math/Float4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace engine;
using namespace engine::f4;

namespace {

uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Same bits (NaN payloads aside: any NaN matches any NaN).
void expectSame(float a, float b, const char* what, int i) {
  if (std::isnan(a) && std::isnan(b)) return;
  EXPECT_EQ(bits(a), bits(b)) << what << " case " << i << ": " << a << " vs " << b;
}
void expectSame(const Vec3& a, const Vec3& b, const char* what, int i) {
  expectSame(a.x, b.x, what, i);
  expectSame(a.y, b.y, what, i);
  expectSame(a.z, b.z, what, i);
}
void expectSame(const Quat& a, const Quat& b, const char* what, int i) {
  expectSame(a.x, b.x, what, i);
  expectSame(a.y, b.y, what, i);
  expectSame(a.z, b.z, what, i);
  expectSame(a.w, b.w, what, i);
}

Quat q4(Float4 a) {
  Quat q;
  store4(q, a);
  return q;
}

struct Inputs {
  std::vector<Vec3> vecs;
  std::vector<Quat> quats;  // unit and non-unit
};

Inputs makeInputs() {
  Inputs in;
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> u(-1, 1);
  std::uniform_real_distribution<float> e(-30, 30);
  const float edge[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -1e-30f, 1e30f, 3.4e38f, 1e-40f};
  for (float a : edge)
    for (float b : edge) {
      in.vecs.push_back({a, b, -a});
      in.quats.push_back({a, -b, b, a});
    }
  for (int i = 0; i < 2000; ++i) {
    const float s = std::exp2(e(rng));
    in.vecs.push_back(Vec3{u(rng), u(rng), u(rng)} * s);
    const Quat q{u(rng), u(rng), u(rng), u(rng)};
    in.quats.push_back(i % 2 ? q.normalized() : Quat{q.x * s, q.y * s, q.z * s, q.w * s});
  }
  return in;
}

// The tracker's rotation error product before it moved to four lanes, term for term.
Quat scalarMulConjugate(const Quat& to, const Quat& from) {
  return {((to.x * from.w - to.w * from.x) - to.y * from.z) + to.z * from.y,
          ((to.y * from.w - to.w * from.y) - to.z * from.x) + to.x * from.z,
          ((to.z * from.w - to.w * from.z) - to.x * from.y) + to.y * from.x,
          ((to.w * from.w + to.x * from.x) + to.y * from.y) + to.z * from.z};
}

// The build's lanes (SSE2 here) and the portable ones, each against the scalar formulas.
struct BuildLanes {
  static constexpr const char* kName = "build";
  static f4::Float4 load3(const Vec3& v) { return f4::load3(v); }
  static f4::Float4 load4(const Quat& q) { return f4::load4(q); }
};
struct PortableLanes {
  static constexpr const char* kName = "portable";
  static f4::portable::Float4 load3(const Vec3& v) { return f4::portable::load3(v); }
  static f4::portable::Float4 load4(const Quat& q) { return f4::portable::load4(q); }
};

template <class F>
Vec3 vecOf(F a) {
  return toVec3(a);
}
template <class F>
Quat quatOf(F a) {
  Quat q;
  store4(q, a);
  return q;
}

template <class Lanes>
void checkAgainstScalar() {
  SCOPED_TRACE(Lanes::kName);
  const Inputs in = makeInputs();
  const size_t nv = in.vecs.size(), nq = in.quats.size();
  for (size_t k = 0; k < nv; ++k) {
    const int i = static_cast<int>(k);
    const Vec3& a = in.vecs[k];
    const Vec3& b = in.vecs[(k * 7 + 3) % nv];
    const Quat& q = in.quats[k % nq];
    const Quat& r = in.quats[(k * 5 + 1) % nq];
    const float s = in.vecs[(k * 3 + 2) % nv].y;
    const auto A = Lanes::load3(a), B = Lanes::load3(b);
    const auto Q = Lanes::load4(q), R = Lanes::load4(r);
    expectSame(vecOf(A), a, "load/store", i);
    expectSame(vecOf(A + B), a + b, "add", i);
    expectSame(vecOf(A - B), a - b, "sub", i);
    expectSame(vecOf(A * s), a * s, "scale", i);
    expectSame(vecOf(A * B), scale(a, b), "component product", i);
    expectSame(dot3(A, B), dot(a, b), "dot3", i);
    expectSame(length3(A), a.magnitude(), "length3", i);
    expectSame(vecOf(cross3(A, B)), cross(a, b), "cross3", i);
    expectSame(vecOf(rotate(Q, A)), q * a, "rotate", i);
    expectSame(vecOf(rotateInverse(Q, A)), q.conjugate() * a, "rotateInverse", i);
    expectSame(dot4(Q, R), Quat::dot(q, r), "dot4", i);
    expectSame(quatOf(mulQuat(Q, R)), q * r, "mulQuat", i);
    expectSame(quatOf(mulConjugate(Q, R)), scalarMulConjugate(q, r), "mulConjugate", i);
    expectSame(quatOf(normalizedQuat(Q)), q.normalized(), "normalizedQuat", i);
    expectSame(quatOf(conjugate(Q)), q.conjugate(), "conjugate", i);
    const Quat pw = q.w < 0.0f ? Quat{-q.x, -q.y, -q.z, -q.w} : q;
    expectSame(quatOf(withPositiveW(Q)), pw, "withPositiveW", i);
    expectSame(vecOf(mask3(A, true, false, true)), Vec3{a.x, 0, a.z}, "mask3", i);
    EXPECT_EQ(isFinite3(A), a.isFinite()) << i;
    EXPECT_EQ(isZero3(A), a == Vec3{}) << i;
    if (::testing::Test::HasFailure()) return;  // one case is enough to see a lane mix-up
  }
}

TEST(Float4, MatchesScalarArithmeticBitForBit) {
  checkAgainstScalar<BuildLanes>();
  checkAgainstScalar<PortableLanes>();
}

TEST(Float4, LanesMasksAndFiniteness) {
  const Float4 a = set(1, 2, 3, 4);
  EXPECT_EQ(lane0(a), 1);
  EXPECT_EQ(lane1(a), 2);
  EXPECT_EQ(lane2(a), 3);
  EXPECT_EQ(lane3(a), 4);
  EXPECT_EQ(lane3(xyz(a)), 0);
  const Vec3 m = toVec3(mask3(a, true, false, true));
  EXPECT_EQ(bits(m.y), 0u) << "masked lanes are +0";
  EXPECT_EQ(m.x, 1);
  EXPECT_EQ(m.z, 3);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  struct Case {
    Vec3 v;
    bool finite;
  };
  const Case cases[] = {{{0, 0, 0}, true}, {{-0.0f, 3.4e38f, -1e-40f}, true}, {{inf, 0, 0}, false},
                        {{0, -inf, 0}, false}, {{0, 0, nan}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isFinite3(load3(c.v)), c.finite);
    EXPECT_EQ(c.v.isFinite(), c.finite);
    // Lane w never counts: a vector loaded with w = 0 and then scaled by infinity keeps a NaN
    // lane w only when x, y or z is affected too.
    EXPECT_EQ(isFinite3(set(c.v.x, c.v.y, c.v.z, nan)), c.finite);
  }
  EXPECT_FALSE(Quat(0, 0, 0, inf).isFinite());
  EXPECT_TRUE(Quat(0, 0, 0, 1).isFinite());
  expectSame(q4(normalizedQuat(set(0, 0, 0, 0))), Quat::identity(), "zero quaternion", 0);
  expectSame(q4(normalizedQuat(set(inf, 0, 0, 1))), Quat::identity(), "infinite quaternion", 0);
}

}  // namespace
