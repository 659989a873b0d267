#pragma once
// Draws the world-space menus: every active canvas's elements (panels, icons, text in the
// baked menu font, buttons/toggles/sliders in their hover and pressed states) on the canvas
// plane, depth-tested against the scene but writing no depth, in draw order; and, for each hand
// pointer whose ray reaches a canvas, the ray up to where it meets it. Needs a current GL 3.3
// context between init() and shutdown(). Used by SceneRenderer.
#include "engine/math/Mat4.h"

#include <memory>
#include <string>

namespace engine {

class World;
class DebugLines;

class CanvasRenderer {
 public:
  CanvasRenderer();
  ~CanvasRenderer();
  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;

  bool init(std::string& error);
  void shutdown();
  // Draws the canvases now; appends pointer rays to `lines` (drawn by the caller).
  void render(World& world, const Mat4& viewProj, DebugLines& lines);
  // Quads drawn by the last render().
  int lastQuadCount() const { return lastQuads_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int lastQuads_ = 0;
};

}  // namespace engine
