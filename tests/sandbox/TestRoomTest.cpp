// The test room played through the whole game at 72 frames per second: the X button's slow
// motion (once the game data has matched the step to the display rate) and a ray grab of the
// box on the table.
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Quat.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovRayInteractor.h"
#include "sandbox/SlowMoManager.h"
#include "tests/support/TestRoomWorld.h"

#include <gtest/gtest.h>

using engine::Quat;
using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 72.0f;

struct Room : testsupport::TestRoomWorld {
  Vec3 right{0.25f, 1.1f, 0.2f};
  Quat rightRot = Quat::identity();

  Room() : TestRoomWorld("sandbox_room", kFrame) { key(0, false, 0); }

  // A key at t: head and left hand at rest, the right controller at right/rightRot.
  void key(double t, bool x, float rightGrip, float rightTrigger = 0) {
    device->timeline().addKey(t, [&](engine::TimelineFrame& f) {
      f.xr.head = {{0, 1.7f, 0}, Quat::identity()};
      f.xr.hands[0].pose = {{-0.25f, 1.1f, 0.2f}, Quat::identity()};
      f.xr.hands[0].primaryButton = x;
      f.xr.hands[1].pose = {right, rightRot};
      f.xr.hands[1].grip = rightGrip;
      f.xr.hands[1].trigger = rightTrigger;
    });
  }
};

}  // namespace

TEST(TestRoom, XButtonSlowsTheGameForFiveRealSecondsAtTheDisplayRateOfSteps) {
  Room r;
  r.runUntil(6.0);  // the game data matches the step to the 72 frames per second after 5 s
  EXPECT_FLOAT_EQ(r.world.time().fixedDeltaTime(), 0.0138888f);
  auto* slowMo = r.find<SlowMoManager>("SlowMotion");
  auto* mixer = r.find<engine::AudioMixer>("SlowMotion");
  auto* source = r.find<engine::AudioSource>("SlowMotion");
  ASSERT_TRUE(slowMo && mixer && source);

  const uint64_t stepsBefore = r.world.time().physicsStepCount();
  const double pressed = r.now();
  r.key(r.now(), true, 0);  // one frame of X
  r.world.frame(kFrame);
  r.key(r.now(), false, 0);
  r.runUntil(pressed + 2.0);
  EXPECT_TRUE(slowMo->slowmoTriggerd);
  EXPECT_FLOAT_EQ(r.world.time().timeScale(), 0.5f);
  EXPECT_FLOAT_EQ(r.world.time().fixedDeltaTime(), 0.5f / 72.0f);
  float pitch = 0;
  ASSERT_TRUE(mixer->getFloat("Pitch", pitch));
  EXPECT_FLOAT_EQ(pitch, 0.5f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume(), 0.5f);
  EXPECT_EQ(r.world.time().stepsThisFrame(), 1);
  // Game time runs at half speed meanwhile.
  const double game = r.world.time().time();
  r.runUntil(pressed + 3.0);
  EXPECT_NEAR(r.world.time().time() - game, 0.5, 0.01);

  r.runUntil(pressed + 5.5);
  EXPECT_FALSE(slowMo->slowmoTriggerd);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(r.world.time().timeScale(), 1.0f);
  const double real = r.now() - pressed;
  const double stepsPerRealSecond = static_cast<double>(r.world.time().physicsStepCount() - stepsBefore) / real;
  EXPECT_NEAR(stepsPerRealSecond, 72.0, 0.5);
}

TEST(TestRoom, RightRayFloatsTheTableBoxAndReleaseDropsIt) {
  Room r;
  r.runUntil(1.0);
  auto* ray = r.find<ZovRayInteractor>("Player/RightHand");
  auto* box = r.find<engine::Rigidbody>("Props/Box");
  ASSERT_TRUE(ray && box);
  const Vec3 rest = box->gameObject().transform().position();
  // Aim the right controller at the box (about 0.75 m away, beyond the hand's reach).
  const Vec3 from = r.world.scene().find("Player")->transform().transformPoint(r.right);
  r.rightRot = Quat::lookRotation((rest - from).normalized());
  r.key(r.now() + 0.3, false, 0);
  r.runUntil(r.now() + 0.6);
  ASSERT_TRUE(ray->grabInteractableFound);
  EXPECT_EQ(&ray->zovGrab->gameObject(), &box->gameObject());

  r.key(r.now(), false, 1);
  r.runUntil(r.now() + 0.2);
  ASSERT_TRUE(ray->forceGrabbed);
  EXPECT_FALSE(box->useGravity());
  // Raise the controller 30 cm: the box rises with it off the table.
  r.right = r.right + Vec3{0, 0.3f, 0};
  r.key(r.now() + 0.5, false, 1);
  r.runUntil(r.now() + 1.5);
  EXPECT_NEAR(box->gameObject().transform().position().y - rest.y, 0.3f, 0.06f);

  r.key(r.now(), false, 0);
  r.runUntil(r.now() + 1.0);
  EXPECT_FALSE(ray->forceGrabbed);
  EXPECT_TRUE(box->useGravity());
  EXPECT_NEAR(box->gameObject().transform().position().y, rest.y, 0.03f) << "back on the table";
}
