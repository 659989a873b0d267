#pragma once
// SceneCamera: the lens of a camera in the scene (the head tagged "MainCamera" carries one). It
// looks along its object's forward axis. The viewer's first-person view uses it; headless runs
// use it to tell whether a renderer can be seen (Renderer::isVisible).
#include "engine/math/Mat4.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;
struct RenderBounds;

class SceneCamera final : public Component {
  ZOV_COMPONENT(SceneCamera)
 public:
  void visit(FieldVisitor& v) override;

  float fieldOfView = 90.0f;     // degrees, vertical
  float nearClipPlane = 0.03f;   // m
  float farClipPlane = 200.0f;   // m
  // Width over height of the picture: headless runs have no window, so it is a setting.
  float aspect = 16.0f / 9.0f;

  Mat4 viewProjection() const;
  // True when the box meets this camera's view (the camera need not be enabled).
  bool sees(const RenderBounds& box) const;
};

// True when an enabled SceneCamera on an active object sees the box.
bool visibleToAnyCamera(const Scene& scene, const RenderBounds& box);

}  // namespace engine
