// What a person does at the desktop, played as mouse and key events into the desktop device on
// the shipped test room: aim the left hand at the box on the table, hold the left button, lift
// it, flick the mouse and let go. The box must be held, then fly.
#include "app/GameSetup.h"
#include "engine/assets/SceneManager.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/xr/DesktopXRDevice.h"
#include "interaction/ZovGrabInteractable.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace engine;
using E = DesktopInputEvent;

constexpr float kFrame = 1.0f / 90.0f;

struct DesktopPlay {
  testsupport::TempDir data{"desktop_play"};  // the save folder, outliving the world
  World world;
  DesktopXRDevice* device = nullptr;

  bool build() {
    auto d = std::make_unique<DesktopXRDevice>();
    device = d.get();
    zovapp::GameSetupOptions o;
    o.dataDir = data.path();
    o.device = std::move(d);
    return zovapp::setUpGameWorld(world, std::move(o)) && SceneManager::get(world)->loadSceneNow(0);
  }
  void run(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world.frame(kFrame);
  }

  // Turns the head and sets the reach (by mouse motion and wheel notches, spread over
  // `frames` frames) so that the left controller ends as near as the controls allow to a
  // world point. Returns the remaining distance (m).
  float aimLeftHand(const Vec3& worldTarget, int frames) {
    GameObject* rig = world.scene().findWithTag("Player");
    if (!rig) return 1e9f;
    const Vec3 target = rig->transform().inverseTransformPoint(worldTarget);
    const DesktopSettings& s = device->settings();
    DesktopControls best = device->controls();
    float bestD = 1e9f;
    for (float yaw = -60; yaw <= 60; yaw += 0.5f)
      for (float pitch = -30; pitch <= 80; pitch += 0.5f)
        for (int notch = -6; notch <= 11; ++notch) {
          DesktopControls c = device->controls();
          c.yaw = yaw;
          c.pitch = pitch;
          c.reach = clamp(s.defaultReach + static_cast<float>(notch) * s.reachMetresPerNotch, s.minReach, s.maxReach);
          const float d = distance(desktopXRState(c, s).hands[0].pose.position, target);
          if (d < bestD) {
            bestD = d;
            best = c;
          }
        }
    const DesktopControls& now = device->controls();
    const float dx = deltaAngle(now.yaw, best.yaw) / s.lookDegreesPerPixel;
    const float dy = (best.pitch - now.pitch) / s.lookDegreesPerPixel;
    const float notches = std::round((best.reach - now.reach) / s.reachMetresPerNotch);
    // Smooth, like a hand on a mouse: the motion and the wheel spread over the frames.
    for (int i = 0; i < frames; ++i) {
      device->handle(E::motion(dx / static_cast<float>(frames), dy / static_cast<float>(frames)));
      device->handle(E::wheelBy(notches / static_cast<float>(frames)));
      world.frame(kFrame);
    }
    return bestD;
  }
};

TEST(DesktopPlay, PickUpTheBoxAndThrowIt) {
  DesktopPlay p;
  ASSERT_TRUE(p.build());
  GameObject* boxObject = p.world.scene().find("Props/Box");
  ASSERT_NE(boxObject, nullptr);
  auto* box = boxObject->getComponent<ZovGrabInteractable>();
  auto* body = boxObject->getComponent<Rigidbody>();
  ASSERT_TRUE(box && body);
  p.run(1.0f);
  const Vec3 onTable = boxObject->transform().position();

  // Hover above the box, then lower the hand onto it and hold the left button.
  EXPECT_LT(p.aimLeftHand(onTable + Vec3{0, 0.25f, -0.05f}, 30), 0.03f);
  p.run(0.4f);
  EXPECT_LT(p.aimLeftHand(onTable + Vec3{0, 0.13f, -0.04f}, 30), 0.03f);
  p.run(0.4f);
  EXPECT_FALSE(box->isSelected);
  p.device->handle(E::buttonDown(DesktopMouseButton::Left));
  p.run(0.4f);
  ASSERT_TRUE(box->leftGrabbed) << "the left hand holds the box";

  // Lift it: the box comes off the table with the hand.
  p.aimLeftHand(onTable + Vec3{0, 0.45f, -0.1f}, 45);
  p.run(0.5f);
  EXPECT_TRUE(box->leftGrabbed);
  EXPECT_GT(boxObject->transform().position().y, onTable.y + 0.25f) << "lifted";

  // Flick: the view swings up and the hands push out for a few frames; the button opens
  // during the swing.
  float releaseSpeed = 0.0f;
  for (int i = 0; i < 8; ++i) {
    p.device->handle(E::motion(0, -15));
    p.device->handle(E::wheelBy(1));
    if (i == 6) {
      p.device->handle(E::buttonUp(DesktopMouseButton::Left));
      releaseSpeed = body->velocity().magnitude();
    }
    p.world.frame(kFrame);
  }
  p.run(0.2f);
  EXPECT_FALSE(box->isSelected) << "let go";
  EXPECT_GT(releaseSpeed, 1.0f) << "the box moved with the flick";
  const Vec3 released = boxObject->transform().position();
  p.run(1.5f);
  const Vec3 landed = boxObject->transform().position();
  EXPECT_GT(distance(Vec3{landed.x, 0, landed.z}, Vec3{onTable.x, 0, onTable.z}), 0.5f) << "thrown away from the table";
  EXPECT_LT(landed.y, released.y) << "it fell";
}

}  // namespace
