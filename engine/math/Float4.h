#pragma once
// Float4: four float lanes for code that runs for every body in every physics step (the
// trackers, child transforms). SSE2 where the compiler has it (every x86-64 CPU), the
// portable four plain floats elsewhere.
//
// Contract: every operation is the IEEE single-precision operation of the scalar Vec3 / Quat
// code, lane by lane and in the same order (dot3 sums x, then y, then z; rotate is
// Quat::operator*(Vec3) term for term), so code moved onto Float4 gives the same bits as
// before, on every build. No fused multiply-add, no approximate reciprocal.
//
// Vectors load with w = 0 and quaternions as (x, y, z, w). Lanes beyond a vector's z carry
// no meaning; store3 writes x, y and z only.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZOV_FLOAT4_SSE 1
#else
#define ZOV_FLOAT4_SSE 0
#endif

namespace engine::f4 {

// Four plain floats with the same operations lane by lane: the build's Float4 where SSE2 is
// missing, and always compiled so that tests hold both forms to the scalar results.
namespace portable {
struct Float4 {
  float x, y, z, w;
};

inline Float4 zero() { return {0, 0, 0, 0}; }
inline Float4 splat(float s) { return {s, s, s, s}; }
inline Float4 set(float x, float y, float z, float w) { return {x, y, z, w}; }
inline Float4 load3(const Vec3& p) { return {p.x, p.y, p.z, 0}; }
inline Float4 load4(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline void store3(Vec3& out, Float4 a) { out = {a.x, a.y, a.z}; }
inline void store4(Quat& out, Float4 a) { out = {a.x, a.y, a.z, a.w}; }
inline Vec3 toVec3(Float4 a) { return {a.x, a.y, a.z}; }
inline Float4 operator+(Float4 a, Float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Float4 operator-(Float4 a, Float4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Float4 operator*(Float4 a, Float4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline Float4 operator*(Float4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float lane0(Float4 a) { return a.x; }
inline float lane1(Float4 a) { return a.y; }
inline float lane2(Float4 a) { return a.z; }
inline float lane3(Float4 a) { return a.w; }
inline float dot3(Float4 a, Float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float dot4(Float4 a, Float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Float4 cross3(Float4 a, Float4 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, a.w * b.w - a.w * b.w};
}
inline Float4 conjugate(Float4 q) { return {-q.x, -q.y, -q.z, q.w}; }
inline Float4 withPositiveW(Float4 q) { return q.w < 0.0f ? Float4{-q.x, -q.y, -q.z, -q.w} : q; }
inline Float4 xyz(Float4 a) { return {a.x, a.y, a.z, 0}; }
inline Float4 mask3(Float4 a, bool keepX, bool keepY, bool keepZ) {
  return {keepX ? a.x : 0, keepY ? a.y : 0, keepZ ? a.z : 0, 0};
}
inline Float4 rotate(Float4 q, Float4 v) {
  const Float4 u = xyz(q);
  const Float4 t = cross3(u, v) * 2.0f;
  return xyz(v + t * splat(q.w) + cross3(u, t));
}
inline Float4 mulConjugate(Float4 t, Float4 f) {
  return {((t.x * f.w - t.w * f.x) - t.y * f.z) + t.z * f.y, ((t.y * f.w - t.w * f.y) - t.z * f.x) + t.x * f.z,
          ((t.z * f.w - t.w * f.z) - t.x * f.y) + t.y * f.x, ((t.w * f.w + t.x * f.x) + t.y * f.y) + t.z * f.z};
}
inline Float4 mulQuat(Float4 a, Float4 b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline bool isFinite3(Float4 a) { return a.x * 0.0f + a.y * 0.0f + a.z * 0.0f == 0.0f; }
inline bool isZero3(Float4 a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }

// The identity rotation in the lane type of the argument (picked by argument lookup).
inline Float4 identityLike(Float4) { return set(0, 0, 0, 1); }

}  // namespace portable

#if ZOV_FLOAT4_SSE
struct Float4 {
  __m128 v;
};

inline Float4 zero() { return {_mm_setzero_ps()}; }
inline Float4 splat(float s) { return {_mm_set1_ps(s)}; }
inline Float4 set(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
inline Float4 load3(const Vec3& p) {
  double xy;  // x and y in one 8-byte move (memcpy: no aliasing through a double pointer)
  std::memcpy(&xy, &p.x, sizeof xy);
  return {_mm_movelh_ps(_mm_castpd_ps(_mm_set_sd(xy)), _mm_load_ss(&p.z))};
}
inline Float4 load4(const Quat& q) {
  static_assert(sizeof(Quat) == 4 * sizeof(float));
  return {_mm_loadu_ps(&q.x)};
}
inline void store3(Vec3& out, Float4 a) {
  const double xy = _mm_cvtsd_f64(_mm_castps_pd(a.v));
  std::memcpy(&out.x, &xy, sizeof xy);
  _mm_store_ss(&out.z, _mm_movehl_ps(a.v, a.v));
}
inline void store4(Quat& out, Float4 a) { _mm_storeu_ps(&out.x, a.v); }
inline Vec3 toVec3(Float4 a) {
  Vec3 r;
  store3(r, a);
  return r;
}

inline Float4 operator+(Float4 a, Float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Float4 operator-(Float4 a, Float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Float4 operator*(Float4 a, Float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Float4 operator*(Float4 a, float s) { return {_mm_mul_ps(a.v, _mm_set1_ps(s))}; }

inline float lane0(Float4 a) { return _mm_cvtss_f32(a.v); }
inline float lane1(Float4 a) { return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(1, 1, 1, 1))); }
inline float lane2(Float4 a) { return _mm_cvtss_f32(_mm_movehl_ps(a.v, a.v)); }
inline float lane3(Float4 a) { return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(3, 3, 3, 3))); }

// (a.x * b.x + a.y * b.y) + a.z * b.z, as Vec3's dot and sqrMagnitude.
inline float dot3(Float4 a, Float4 b) {
  const __m128 p = _mm_mul_ps(a.v, b.v);
  const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
  return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(p, p)));
}
// ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w, as Quat::dot.
inline float dot4(Float4 a, Float4 b) {
  const __m128 p = _mm_mul_ps(a.v, b.v);
  const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
  const __m128 xyz = _mm_add_ss(xy, _mm_movehl_ps(p, p));
  return _mm_cvtss_f32(_mm_add_ss(xyz, _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3))));
}

// Vec3's cross on lanes x, y, z (lane w is 0 for w-free inputs).
inline Float4 cross3(Float4 a, Float4 b) {
  const __m128 ayzx = _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 bzxy = _mm_shuffle_ps(b.v, b.v, _MM_SHUFFLE(3, 1, 0, 2));
  const __m128 azxy = _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(3, 1, 0, 2));
  const __m128 byzx = _mm_shuffle_ps(b.v, b.v, _MM_SHUFFLE(3, 0, 2, 1));
  return {_mm_sub_ps(_mm_mul_ps(ayzx, bzxy), _mm_mul_ps(azxy, byzx))};
}

// Lanes x, y, z with their signs flipped, lane w kept (the conjugate of a quaternion).
inline Float4 conjugate(Float4 q) { return {_mm_xor_ps(q.v, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f))}; }
// All four lanes negated when lane w is negative (q and -q are the same rotation).
inline Float4 withPositiveW(Float4 q) {
  const __m128 w = _mm_shuffle_ps(q.v, q.v, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 sign = _mm_and_ps(_mm_cmplt_ps(w, _mm_setzero_ps()), _mm_set1_ps(-0.0f));
  return {_mm_xor_ps(q.v, sign)};
}
// Lane w set to zero (a quaternion's vector part).
inline Float4 xyz(Float4 a) {
  return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)))};
}
// Lanes whose keep flag is false set to zero.
inline Float4 mask3(Float4 a, bool keepX, bool keepY, bool keepZ) {
  return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_setr_epi32(keepX ? -1 : 0, keepY ? -1 : 0, keepZ ? -1 : 0, 0)))};
}

// q * v for a unit quaternion q and a vector v (lane w 0), as Quat::operator*(Vec3):
// t = 2 (u x v), v + w t + u x t with u the vector part of q.
inline Float4 rotate(Float4 q, Float4 v) {
  const Float4 u = xyz(q);
  const Float4 t = cross3(u, v) * 2.0f;
  const Float4 w = {_mm_shuffle_ps(q.v, q.v, _MM_SHUFFLE(3, 3, 3, 3))};
  return xyz(v + t * w + cross3(u, t));
}

// to * conjugate(from), each lane summed as
//   x: ((to.x from.w - to.w from.x) - to.y from.z) + to.z from.y   (y, z alike, cycled)
//   w: ((to.w from.w + to.x from.x) + to.y from.y) + to.z from.z
inline Float4 mulConjugate(Float4 to, Float4 from) {
  const __m128 t = to.v, f = from.v;
  const __m128 negXYZ = _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f);
  const __m128 a = _mm_mul_ps(t, _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 3, 3, 3)));
  const __m128 b = _mm_mul_ps(_mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 3, 3, 3)), _mm_shuffle_ps(f, f, _MM_SHUFFLE(0, 2, 1, 0)));
  const __m128 c = _mm_mul_ps(_mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 0, 2)));
  const __m128 d = _mm_mul_ps(_mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 0, 2, 1)));
  // a - b is a + (-b) exactly in IEEE arithmetic; the sign flips pick minus or plus per lane.
  return {_mm_add_ps(_mm_add_ps(_mm_add_ps(a, _mm_xor_ps(b, negXYZ)), _mm_xor_ps(c, negXYZ)), d)};
}

// a * b as Quat::operator*(Quat), each lane summed as
//   x: ((a.w b.x + a.x b.w) + a.y b.z) - a.z b.y   (y, z alike, cycled)
//   w: ((a.w b.w - a.x b.x) - a.y b.y) - a.z b.z
inline Float4 mulQuat(Float4 a, Float4 b) {
  const __m128 p = a.v, q = b.v;
  const __m128 negW = _mm_setr_ps(0.0f, 0.0f, 0.0f, -0.0f);
  const __m128 w = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)), q);
  const __m128 x = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 2, 1, 0)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(0, 3, 3, 3)));
  const __m128 y = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 0, 2)));
  const __m128 z = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 0, 2, 1)));
  return {_mm_add_ps(_mm_add_ps(_mm_add_ps(w, _mm_xor_ps(x, negW)), _mm_xor_ps(y, negW)), _mm_xor_ps(z, _mm_set1_ps(-0.0f)))};
}

// Lanes x, y, z all finite (lane w ignored). x * 0 is +-0 for finite x and NaN otherwise.
inline bool isFinite3(Float4 a) {
  const __m128 z = _mm_mul_ps(a.v, _mm_setzero_ps());
  return (_mm_movemask_ps(_mm_cmpeq_ps(z, _mm_setzero_ps())) & 7) == 7;
}
// Lanes x, y, z all exactly zero (either sign).
inline bool isZero3(Float4 a) { return (_mm_movemask_ps(_mm_cmpeq_ps(a.v, _mm_setzero_ps())) & 7) == 7; }

// The identity rotation in the lane type of the argument (picked by argument lookup).
inline Float4 identityLike(Float4) { return set(0, 0, 0, 1); }

#else

using namespace portable;

#endif

// --- built from the operations above, for either lane type ---

// Vec3's magnitude: the square root of dot3(a, a).
template <class F>
float length3(F a) {
  return std::sqrt(dot3(a, a));
}
// v in the frame whose world rotation is the unit quaternion q (conjugate(q) * v).
template <class F>
F rotateInverse(F q, F v) {
  return rotate(conjugate(q), v);
}
// Quat::normalized: q times the reciprocal of its norm; identity for a zero, tiny or
// non-finite norm.
template <class F>
F normalizedQuat(F q) {
  const float n = std::sqrt(dot4(q, q));
  if (!(n > 1e-12f) || !(n * 0.0f == 0.0f)) return identityLike(q);
  return q * (1.0f / n);
}

}  // namespace engine::f4
