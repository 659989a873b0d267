#pragma once
// Camera-facing triangles for what has no mesh of its own: particles as quads and line
// renderers as ribbons. Plain geometry (no GL), so what the viewer draws is testable headless.
#include "engine/math/Color.h"
#include "engine/math/Vec3.h"

#include <vector>

namespace engine {

class LineRenderer;
class ParticleSystem;

struct ColoredVertex {
  Vec3 position;
  Color color;
};

// Two triangles per live particle, `startSize` across, in the plane spanned by the camera's
// right and up axes (unit). Colour is startColor, fading out over the last fifth of life.
void appendParticleQuads(const ParticleSystem& ps, const Vec3& right, const Vec3& up, std::vector<ColoredVertex>& out);
// Two triangles per segment, `width` across, turned to face `eye`. Segments of zero length
// are skipped.
void appendLineRibbon(const LineRenderer& line, const Vec3& eye, std::vector<ColoredVertex>& out);

}  // namespace engine
