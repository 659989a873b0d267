#pragma once
// Viewer cameras: a plain camera (pose and lens), the first-person camera at the head, and an
// orbit camera that circles a target point.
#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace engine {

class World;

struct Camera {
  Vec3 position{0, 1.7f, -3};
  Quat rotation{};       // looks along rotation * forward
  float fovY = 70.0f;    // degrees
  float zNear = 0.03f;   // m
  float zFar = 200.0f;   // m
  // An off-centre frustum instead (a headset's eye): tangents of the angles to its left, right,
  // top and bottom edges (left and down negative). Used when right > left and up > down; fovY
  // and the aspect are then ignored.
  float tanLeft = 0, tanRight = 0, tanUp = 0, tanDown = 0;

  Mat4 view() const { return Mat4::view(position, rotation); }
  Mat4 projection(float aspect) const {
    return tanRight > tanLeft && tanUp > tanDown ? offCentreProjection() : Mat4::perspective(fovY, aspect, zNear, zFar);
  }
  Mat4 offCentreProjection() const;
  Mat4 viewProjection(float aspect) const { return projection(aspect) * view(); }
};

// The camera at the object tagged "MainCamera" (with its SceneCamera's field of view and clip
// planes when it has one); false (camera unchanged) when there is none.
bool headCamera(World& world, Camera& camera);

// Circles `target` at `distance`; yaw turns about y, pitch (positive looks down) tilts.
struct OrbitCamera {
  Vec3 target{0, 1, 0};
  float yaw = 0.0f;      // degrees
  float pitch = 25.0f;   // degrees, kept within +-89
  float distance = 6.0f; // m, kept within 0.3..100

  // Drags in pixels; zoom in wheel notches (positive moves closer).
  void orbit(float dxPixels, float dyPixels);
  void zoom(float notches);
  void pan(float dxPixels, float dyPixels);
  Camera camera() const;
};

}  // namespace engine
