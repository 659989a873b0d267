#pragma once
// Draws a World with OpenGL 3.3 core: every enabled collider as a lit shape (its Renderer's
// colour, else a colour by body kind), triggers see-through, the physical hands (flashing while
// a haptic pulse runs), the controller targets as axes, joints, wheels and skeletons of animated
// characters as lines, blob shadows under bodies, and a floor grid. Shapes that contain the eye
// are not drawn, so the first-person view looks out of the player's own body. Needs a current
// GL context from init() to shutdown() (or destruction).
#include "engine/render/Camera.h"
#include "engine/render/DebugLines.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class World;
class GameObject;

struct DrawOptions {
  bool grid = true;
  bool colliders = true;
  bool triggers = true;
  bool skeletons = true;
  bool joints = true;  // joints and wheels as lines
  bool controllerTargets = true;
  bool agentPaths = true;  // navigation agents' paths ahead of them
  bool shadows = true;
  Color background{0.55f, 0.62f, 0.70f, 1.0f};
  // 0..1 flash of the left (0) and right (1) physical hand; null: none.
  std::function<float(int hand)> handFlash;
  // Objects drawn highlighted (held objects); null: none.
  std::function<bool(const GameObject&)> highlighted;
  // Outlined (the inspector's selection); may be null.
  const GameObject* selected = nullptr;
};

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Compiles shaders and uploads meshes. False with error set when the context lacks 3.3 core.
  bool init(std::string& error);
  void shutdown();

  // Draws into the bound framebuffer with viewport (0, 0, width, height).
  void render(World& world, const Camera& camera, int width, int height, const DrawOptions& options);

  // Extra lines for the next render() only (cleared after it).
  DebugLines& lines() { return extra_; }
  // Shapes drawn by the last render() (for the overlay and tests).
  int lastShapeCount() const { return lastShapes_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  DebugLines extra_;
  int lastShapes_ = 0;
};

}  // namespace engine
