#pragma once
// The grab world with distance grabbing on the right controller: a ZovRayInteractor with its
// line and a crosshair template, or a ZovForceGrab pointer; objects are placed on pedestals
// straight ahead of the controllers (which look along +z); trigger and primary buttons are
// scripted on top of the grab world's hand keys.
#include "../grab/GrabWorld.h"
#include "engine/render/LineRenderer.h"
#include "interaction/ZovForceGrab.h"
#include "interaction/ZovIKZone.h"
#include "interaction/ZovRayInteractor.h"

#include <algorithm>

namespace raytest {

using namespace grabtest;

// Every layer but the rig's own (a ray from the controller starts inside the physical hand).
inline constexpr int kRayMask = ~((1 << kBodyLayer) | (1 << kHandLayer));

struct RayWorld : GrabWorld {
  GameObject* crossHair = nullptr;  // the crosshair template (an empty object)

  explicit RayWorld(float fps = 90.0f) {
    world.time().setFixedDeltaTime(1.0f / fps);
    frameTime = 1.0f / fps;
    crossHair = &world.scene().createObject("CrossHair");
    crossHair->transform().setPosition({0, -5, 0});
  }
  float frameTime = kH;

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(frameTime);
  }

  // A ray interactor on the controller object of `side` (0 left, 1 right).
  ZovRayInteractor& addRay(int side = 1) {
    GameObject& c = (side == 0 ? leftHand : rightHand)->gameObject();
    c.addComponent<engine::LineRenderer>();
    auto& ray = c.addComponent<ZovRayInteractor>();
    ray.left = side == 0;
    ray.layerMask = kRayMask;
    ray.tuning = PDTuning(300, 30, 1.0f, 0.1f);
    ray.crossHairPrefab = crossHair;
    return ray;
  }
  ZovForceGrab& addForceGrab() {
    GameObject& p = world.scene().createObject("Pointer", rightHand);
    auto& f = p.addComponent<ZovForceGrab>();
    f.hand = HandSide::RightHand;
    f.layerMask = kRayMask;
    return f;
  }
  // A box of `size` resting on a static pedestal, its centre at worldPos.
  GrabObject boxOnPedestal(const std::string& name, const Vec3& worldPos, float size = 0.2f, float mass = 1.0f) {
    const float top = worldPos.y - size * 0.5f;
    wall({worldPos.x, top * 0.5f, worldPos.z}, {0.3f, top, 0.3f});
    return box(name, worldPos, {size, size, size}, mass);
  }
  void setPrimary(int side, bool pressed) {
    const double t = std::max(lastKey, now());
    lastKey = t;
    device->timeline().addKey(t, [&](engine::TimelineFrame& f) { f.xr.hands[side].primaryButton = pressed; });
  }
  void setTrigger(int side, float value) {
    const double t = std::max(lastKey, now());
    lastKey = t;
    device->timeline().addKey(t, [&](engine::TimelineFrame& f) { f.xr.hands[side].trigger = value; });
  }
};

}  // namespace raytest
