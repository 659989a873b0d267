#pragma once
// What a canvas draws, in canvas units (x right, y up, origin at the canvas centre): axis-aligned
// quads that sample the menu font's atlas (solid quads sample its white block). Built without
// any graphics library, so headless tests can check layout and the viewer only maps it to the
// canvas plane.
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"

#include <vector>

namespace engine {

struct FontData;

struct UIQuad {
  Vec2 min, max;      // corners (canvas units)
  Vec2 uvMin, uvMax;  // atlas texels (px, y down): uvMin at (min.x, max.y), uvMax at (max.x, min.y)
  Color color;
};

struct UIDrawList {
  std::vector<UIQuad> quads;

  // A solid rectangle.
  void rect(const Vec2& min, const Vec2& max, const Color& c, const FontData& font);
  void clear() { quads.clear(); }
};

}  // namespace engine
