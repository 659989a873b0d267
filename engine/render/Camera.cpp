#include "engine/render/Camera.h"

#include "engine/math/MathUtil.h"
#include "engine/render/SceneCamera.h"
#include "engine/runtime/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

Mat4 Camera::offCentreProjection() const {
  // Mat4::perspective with the centre moved: x and y map [left, right] and [down, up] (as
  // tangents, times the depth) onto -1..1.
  Mat4 o = Mat4::perspective(90.0f, 1.0f, zNear, zFar);
  o.m[0][0] = 2.0f / (tanRight - tanLeft);
  o.m[1][1] = 2.0f / (tanUp - tanDown);
  o.m[2][0] = -(tanRight + tanLeft) / (tanRight - tanLeft);
  o.m[2][1] = -(tanUp + tanDown) / (tanUp - tanDown);
  return o;
}

bool headCamera(World& world, Camera& camera) {
  GameObject* head = world.scene().findWithTag("MainCamera");
  if (!head) return false;
  camera.position = head->transform().position();
  camera.rotation = head->transform().rotation();
  // The head's lens, when it has one.
  if (const SceneCamera* lens = head->getComponent<SceneCamera>()) {
    camera.fovY = clamp(lens->fieldOfView, 1.0f, 179.0f);
    camera.zNear = std::max(lens->nearClipPlane, 1e-4f);
    camera.zFar = std::max(lens->farClipPlane, camera.zNear * 1.001f);
  }
  return true;
}

void OrbitCamera::orbit(float dxPixels, float dyPixels) {
  constexpr float kDegreesPerPixel = 0.3f;
  yaw = repeat(yaw + dxPixels * kDegreesPerPixel, 360.0f);
  pitch = clamp(pitch + dyPixels * kDegreesPerPixel, -89.0f, 89.0f);
}

void OrbitCamera::zoom(float notches) {
  distance = clamp(distance * std::pow(0.9f, notches), 0.3f, 100.0f);
}

void OrbitCamera::pan(float dxPixels, float dyPixels) {
  // Pan speed scales with distance so the point under the mouse roughly follows it.
  const float metresPerPixel = distance * 0.0015f;
  const Quat r = Quat::euler(pitch, yaw, 0);
  target = target + (r * Vec3::right()) * (-dxPixels * metresPerPixel) + (r * Vec3::up()) * (dyPixels * metresPerPixel);
}

Camera OrbitCamera::camera() const {
  Camera c;
  c.rotation = Quat::euler(pitch, yaw, 0);
  c.position = target - (c.rotation * Vec3::forward()) * distance;
  return c;
}

}  // namespace engine
