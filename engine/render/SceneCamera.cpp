/*
 * Turns a camera component's lens settings and transform into a view-projection matrix, and tests
 * world-space boxes against the frustum taken from that matrix.
 */
#include "engine/render/SceneCamera.h"

#include "engine/math/MathUtil.h"
#include "engine/render/Frustum.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <vector>

namespace engine {

void SceneCamera::visit(FieldVisitor& v) {
  v.field("fieldOfView", fieldOfView);
  v.field("nearClipPlane", nearClipPlane);
  v.field("farClipPlane", farClipPlane);
  v.field("aspect", aspect);
}

Mat4 SceneCamera::viewProjection() const {
  // Bad settings are kept in range rather than giving a singular matrix.
  const float fov = clamp(fieldOfView, 1.0f, 179.0f);
  const float zNear = std::max(nearClipPlane, 1e-4f);
  // Far is kept beyond near: near 5 with far 1 gives 5 and 5.005.
  const float zFar = std::max(farClipPlane, zNear * 1.001f);
  // A zero, negative or tiny aspect counts as a square picture.
  const float a = aspect > 1e-3f ? aspect : 1.0f;
  return Mat4::perspective(fov, a, zNear, zFar) * Mat4::view(transform().position(), transform().rotation());
}

bool SceneCamera::sees(const RenderBounds& box) const { return intersects(frustumFromViewProjection(viewProjection()), box); }

bool visibleToAnyCamera(const Scene& scene, const RenderBounds& box) {
  std::vector<SceneCamera*> cameras;
  scene.findObjectsOfType(cameras);
  // With no cameras found, any_of over the empty list gives false.
  return std::any_of(cameras.begin(), cameras.end(), [&](const SceneCamera* c) { return c->sees(box); });
}

}  // namespace engine
