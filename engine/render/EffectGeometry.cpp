/*
 * Builds world-space triangles for particles and lines, six vertices per quad. Both functions
 * append to the caller's vector and keep what it holds, so several effects can share one batch.
 */
#include "engine/render/EffectGeometry.h"

#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"

#include <algorithm>

namespace engine {

namespace {

void quad(std::vector<ColoredVertex>& out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& col) {
  for (const Vec3* p : {&a, &b, &c, &a, &c, &d}) out.push_back({*p, col});
}

}  // namespace

void appendParticleQuads(const ParticleSystem& ps, const Vec3& right, const Vec3& up, std::vector<ColoredVertex>& out) {
  const float h = std::max(ps.startSize, 0.0f) * 0.5f;
  const Vec3 r = right * h, u = up * h;
  for (const Particle& p : ps.particles()) {
    Color c = ps.startColor;
    const float left = p.lifetime > 0 ? 1.0f - p.age / p.lifetime : 0.0f;
    // With lifetime 2 and age 1.8, left is 0.1 and alpha is halved; a lifetime of 0 gives alpha 0.
    c.a *= std::clamp(left * 5.0f, 0.0f, 1.0f);
    quad(out, p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, c);
  }
}

void appendLineRibbon(const LineRenderer& line, const Vec3& eye, std::vector<ColoredVertex>& out) {
  const float h = std::max(line.width, 0.0f) * 0.5f;
  for (int i = 0; i + 1 < line.positionCount(); ++i) {
    const Vec3 a = line.worldPoint(i), b = line.worldPoint(i + 1);
    const Vec3 along = b - a;
    if (along.sqrMagnitude() < 1e-12f) continue;
    Vec3 side = cross(along, eye - a);
    // With the eye on the segment's own line the cross product vanishes; world up, then right for
    // a vertical segment, still gives a side to normalize.
    if (side.sqrMagnitude() < 1e-12f) side = cross(along, Vec3::up());
    if (side.sqrMagnitude() < 1e-12f) side = cross(along, Vec3::right());
    side = side.normalized() * h;
    quad(out, a - side, b - side, b + side, a + side, line.color);
  }
}

}  // namespace engine
