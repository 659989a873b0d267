// The locomotion rig template in a physics world: walking, stopping, turning and crouching on a
// floor, and the test room's ramp, step and steep slope. Driven through the scripted device.
#include "tests/player/locomotion/LocomotionFixture.h"

#include "engine/animation/Animator.h"
#include "engine/assets/Instantiate.h"
#include "engine/math/Quat.h"
#include "engine/destruction/DestructionComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/ui/UIComponents.h"
#include "interaction/InteractionComponents.h"
#include "player/PlayerLayers.h"
#include "player/VRRig.h"
#include "weapons/WeaponComponents.h"
#include "sandbox/SandboxComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <string>
#include <vector>

using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using engine::XRState;
using locotest::LocoWorld;

namespace {

constexpr float kBallRadius = 0.4f;   // the template's spinner
constexpr float kTorqueFactor = 5;    // the template's full-stick spin (rad/s)

void restPose(XRState& s) {
  s.head = {{0, 1.7f, 0}, Quat::identity()};
  s.hands[0].pose = {{-0.25f, 1.1f, 0.2f}, Quat::identity()};
  s.hands[1].pose = {{0.25f, 1.1f, 0.2f}, Quat::identity()};
}

Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }

float yawOf(const engine::Transform& t) {
  const Vec3 f = t.forward();
  return std::atan2(f.x, f.z) * 57.29578f;
}

class RigWorld : public LocoWorld {
 public:
  RigWorld() {
    configurePlayerLayers(*physics);
    registerInteractionComponents(assets->registry());
    engine::registerUIComponents(assets->registry());  // the room's menu
    engine::registerDestructionComponents(assets->registry());
    registerWeaponComponents(assets->registry());  // the room's pistol
    engine::registerAudioComponents(assets->registry());  // and its slow motion
    registerSandboxComponents(assets->registry());
  }
  // The test room scene (floor, walls, ramp, step, steep slope...), or a plain floor.
  bool loadRoom() {
    std::vector<engine::GameObject*> roots;
    std::string error;
    const bool ok = assets->loadObjectsFile(assets->resolve("scenes/TestRoom.json"), roots, error);
    EXPECT_TRUE(ok) << error;
    // The room brings its own player and game data; the tests place their rig where each case
    // needs it and set its turning directly.
    for (engine::GameObject* g : roots)
      if (g->name() == "Player" || g->name() == "GameData") scene().destroyImmediate(g);
    return ok;
  }
  void plainFloor() { staticBox("Floor", {0, -0.05f, 0}, {60, 0.1f, 60}); }
  engine::GameObject* spawn(const Vec3& at, float yaw = 0) {
    engine::GameObject* t = assets->templateObject("PlayerRig");
    EXPECT_NE(t, nullptr) << (world.log().entries().empty() ? "" : world.log().entries().back().text);
    if (!t) return nullptr;
    rig = &engine::instantiate(*t, at, Quat::euler(0, yaw, 0));
    pc = rig->getComponent<PlayerController>();
    input(restPose);
    step(45);  // settle on the ball
    return rig;
  }
  Vec3 rigPos() const { return rig->transform().position(); }

  engine::GameObject* rig = nullptr;
  PlayerController* pc = nullptr;
};

}  // namespace

TEST(RigScenario, TemplateStandsOnItsBallWithTheRootAtTheFloor) {
  RigWorld w;
  w.plainFloor();
  ASSERT_TRUE(w.spawn({0, 0, 0}));
  EXPECT_TRUE(w.pc->isGrounded);
  EXPECT_TRUE(w.pc->locomotionCJoint);
  w.step(90);
  EXPECT_NEAR(w.rigPos().y, 0, 0.03f) << "tracking origin at floor height";
  EXPECT_LT(flat(w.rigPos()).magnitude(), 0.05f) << "standing still";
  EXPECT_NEAR(w.pc->locomotionSpinner->position().y, kBallRadius, 0.02f);
  // The ball and piston ask for 4 position iterations; the rig body's 10 still rule the world.
  EXPECT_EQ(w.pc->locomotionSpinner->solverVelocityIterations(), 24);
  EXPECT_GE(w.physics->solverIterations(), 10);
}

TEST(RigScenario, StickForwardWalksAlongTheHeadsFlattenedForwardAndStops) {
  struct Case {
    float yaw, pitch;
  };
  for (const Case c : {Case{0, 0}, Case{30, 50}, Case{-120, -40}, Case{90, 75}, Case{200, -70}}) {
    SCOPED_TRACE(testing::Message() << "head yaw " << c.yaw << " pitch " << c.pitch);
    RigWorld w;
    w.plainFloor();
    ASSERT_TRUE(w.spawn({0, 0, 0}));
    const Quat head = Quat::euler(c.pitch, c.yaw, 0);
    const Vec3 start = w.rigPos();
    w.input([&](XRState& s) {
      s.head.rotation = head;
      s.hands[0].thumbstick = {0, 1};
    });
    w.step(180);  // 2 s
    const Vec3 moved = flat(w.rigPos() - start);
    const Vec3 forward = flat(head * Vec3::forward()).normalized();
    EXPECT_GT(moved.magnitude(), 2.5f);
    EXPECT_GT(engine::dot(moved.normalized(), forward), std::cos(3.0f / 57.29578f)) << "within 3 degrees";
    const Vec3 v = flat(w.rig->getComponent<engine::Rigidbody>()->velocity());
    EXPECT_NEAR(v.magnitude(), kTorqueFactor * kBallRadius, 0.25f) << "rolling speed: spin rate times radius";
    EXPECT_NEAR(w.rigPos().y, 0, 0.03f);

    // Stick released: the ball is held still and the rig stops.
    w.input([](XRState& s) { s.hands[0].thumbstick = {0, 0}; });
    w.step(45);
    EXPECT_LT(flat(w.rig->getComponent<engine::Rigidbody>()->velocity()).magnitude(), 0.1f);
    const Vec3 stopped = w.rigPos();
    w.step(45);
    EXPECT_LT(flat(w.rigPos() - stopped).magnitude(), 0.03f);
  }
}

TEST(RigScenario, ClickedStickWalksFasterAndCrouchingSlower) {
  struct Case {
    bool click;
    float rightY;
    float factor;
  };
  for (const Case c : {Case{false, 0, 1}, Case{true, 0, 1.5f}, Case{false, -1, 0.75f}, Case{true, -1, 1.125f}}) {
    SCOPED_TRACE(testing::Message() << "click " << c.click << " rightY " << c.rightY);
    RigWorld w;
    w.plainFloor();
    ASSERT_TRUE(w.spawn({0, 0, 0}));
    w.input([&](XRState& s) {
      s.hands[0].thumbstick = {0, 1};
      s.hands[0].thumbstickClick = c.click;
      s.hands[1].thumbstick = {0, c.rightY};
    });
    w.step(135);
    const Vec3 v = flat(w.rig->getComponent<engine::Rigidbody>()->velocity());
    EXPECT_NEAR(v.magnitude(), kTorqueFactor * kBallRadius * c.factor, 0.25f);
  }
}

TEST(RigScenario, SnapTurnTurnsTheRigOnceAboutItsOrigin) {
  RigWorld w;
  w.plainFloor();
  ASSERT_TRUE(w.spawn({1, 0, 1}));
  w.pc->SetRotationSpeed(0.45f);
  const Vec3 before = w.rigPos();
  w.input([](XRState& s) { s.hands[1].thumbstick = {0.9f, 0}; });
  w.step(30);
  EXPECT_NEAR(yawOf(w.rig->transform()), 40.5f, 0.01f);
  w.input([](XRState& s) { s.hands[1].thumbstick = {0, 0}; });
  w.step(30);
  EXPECT_NEAR(yawOf(w.rig->transform()), 40.5f, 0.01f);
  EXPECT_LT(flat(w.rigPos() - before).magnitude(), 0.05f) << "the head over the origin stays put";
}

TEST(RigScenario, CrouchLowersTheRigByTheRange) {
  RigWorld w;
  w.plainFloor();
  ASSERT_TRUE(w.spawn({0, 0, 0}));
  const float standing = w.rigPos().y;
  const engine::Transform& head = w.scene().findWithTag("MainCamera")->transform();
  const float headStanding = head.position().y;
  for (float pull : {0.5f, 1.0f}) {
    SCOPED_TRACE(pull);
    w.input([pull](XRState& s) { s.hands[1].thumbstick = {0, -pull}; });
    w.step(90);
    EXPECT_FLOAT_EQ(w.pc->crouchInput, pull);
    EXPECT_NEAR(w.rigPos().y, standing - pull * 0.5f, 0.04f);
    EXPECT_NEAR(head.position().y, headStanding - pull * 0.5f, 0.04f);
  }
  w.input([](XRState& s) { s.hands[1].thumbstick = {0, 1}; });  // pushed away: standing again
  w.step(90);
  EXPECT_NEAR(w.rigPos().y, standing, 0.04f);
}

TEST(RigScenario, ClimbsTheTestRoomRamp) {
  RigWorld w;
  ASSERT_TRUE(w.loadRoom());
  ASSERT_TRUE(w.spawn({3, 0, 0}));
  w.input([](XRState& s) { s.hands[0].thumbstick = {0, 1}; });
  float topY = -1;
  for (int i = 0; i < 200 && w.rigPos().z < 2.6f; ++i) {
    w.step();
    topY = std::max(topY, w.rigPos().y);
  }
  EXPECT_GT(w.rigPos().z, 2.6f) << "reached the high end";
  EXPECT_GT(topY, 0.4f) << "the ramp rises 0.52 m over 2 m";
}

TEST(RigScenario, ClimbsTheTestRoomStep) {
  RigWorld w;
  ASSERT_TRUE(w.loadRoom());
  ASSERT_TRUE(w.spawn({-3, 0, 0}));
  w.input([](XRState& s) { s.hands[0].thumbstick = {0, 1}; });
  int i = 0;
  for (; i < 270 && w.rigPos().z < 2.0f; ++i) w.step();
  ASSERT_LT(i, 270) << "did not get over the step's edge";
  w.input([](XRState& s) { s.hands[0].thumbstick = {0, 0}; });
  w.step(45);
  EXPECT_NEAR(w.rigPos().y, 0.15f, 0.04f) << "standing on the 0.15 m step";
}

TEST(RigScenario, DoesNotClimbTheSteepSlope) {
  RigWorld w;
  ASSERT_TRUE(w.loadRoom());
  ASSERT_TRUE(w.spawn({0, 0, -1.5f}, 180));  // facing -z, towards the 50-degree slope
  w.input([](XRState& s) { s.hands[0].thumbstick = {0, 1}; });
  float topY = -1, minZ = 10;
  for (int i = 0; i < 360; ++i) {
    w.step();
    topY = std::max(topY, w.rigPos().y);
    minZ = std::min(minZ, w.rigPos().z);
  }
  // The ball pressed into the foot of the slope lifts the rig a little, then it slides back
  // to the floor; the slope's top is 1.5 m up.
  EXPECT_LT(minZ, -2.5f) << "walked up to the slope";
  EXPECT_LT(topY, 0.5f) << "but not up it";
  EXPECT_GT(minZ, -3.3f);
  EXPECT_NEAR(w.rigPos().y, 0, 0.05f) << "back on the floor while still pushing";
}


// The walking prelude proposed for the headless demo: back 1 s, two snaps right and two left,
// forward 1 s, crouch and stand; the rig ends where it started, facing the table again.
TEST(RigScenario, DemoPreludeWalksTurnsCrouchesAndComesBack) {
  RigWorld w;
  ASSERT_TRUE(w.loadRoom());
  std::string text, error;
  {
    std::ifstream in(std::filesystem::path(ZOV_SOURCE_DIR) / "tests/player/locomotion/demo_prelude.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_TRUE(w.device().timeline().parse(text, error)) << error;
  engine::GameObject* t = w.assets->templateObject("PlayerRig");
  ASSERT_NE(t, nullptr);
  w.rig = &engine::instantiate(*t);
  w.pc = w.rig->getComponent<PlayerController>();
  w.pc->SetRotationSpeed(0.45f);  // the saved default
  float minZ = 10, maxYaw = -1000, minY = 10;
  while (w.world.time().realtimeSinceStartup() < 7.5) {
    w.step();
    minZ = std::min(minZ, w.rigPos().z);
    maxYaw = std::max(maxYaw, yawOf(w.rig->transform()));
    minY = std::min(minY, w.rigPos().y);
  }
  std::printf("demo prelude: back to z %.3f, yaw up to %.1f, crouched to y %.3f, end (%.3f, %.3f, %.3f) yaw %.2f\n", minZ,
              maxYaw, minY, w.rigPos().x, w.rigPos().y, w.rigPos().z, yawOf(w.rig->transform()));
  EXPECT_LT(minZ, -1.5f) << "walked back";
  EXPECT_NEAR(maxYaw, 81, 0.01f) << "two snaps right";
  EXPECT_NEAR(minY, -0.5f, 0.05f) << "crouched";
  EXPECT_NEAR(yawOf(w.rig->transform()), 0, 0.01f) << "facing the table again";
  EXPECT_LT(flat(w.rigPos()).magnitude(), 0.1f) << "back at the start";
  EXPECT_NEAR(w.rigPos().y, 0, 0.03f) << "standing";
}

TEST(RigScenario, WalkingKeepsTheAvatarsFeetOnTheFloor) {
  // The player's height picks the avatar and hangs it below the head: at 1.8 m with the head at
  // 1.7 m the animated feet stand on the floor by themselves; at 1.9 m the body hangs 10 cm
  // lower and only the foot IK keeps the soles out of the floor.
  for (const float height : {1.8f, 1.9f}) {
    SCOPED_TRACE(testing::Message() << "player height " << height);
    RigWorld w;
    w.plainFloor();
    ASSERT_TRUE(w.spawn({0, 0, 0}));
    engine::GameObject* model = w.scene().findWithTag("PlayerModel");
    ASSERT_NE(model, nullptr);
    model->getComponent<VRRig>()->SetAvatarHeight(height);  // as the settings menu does
    const engine::Animator* avatar = model->getComponent<engine::Animator>();
    ASSERT_NE(avatar, nullptr);
    ASSERT_TRUE(avatar->isHuman());
    const float ankleHeight = 0.039f * height;  // the humanoid's ankle above its sole
    struct Leg {
      engine::HumanBone foot, toes;
    };
    const Leg legs[2] = {{engine::HumanBone::LeftFoot, engine::HumanBone::LeftToes},
                         {engine::HumanBone::RightFoot, engine::HumanBone::RightToes}};
    float lowest = 10, highest = -10;
    // levelHead: the head looks ahead, so the body hangs at its standing height under it (looking
    // down lifts the head target and with it the body, and the straight legs may then not reach).
    auto walk = [&](const char* what, bool levelHead, int frames, const std::function<void(XRState&)>& fill) {
      SCOPED_TRACE(what);
      w.input(fill);
      float phaseLowest = 10;
      for (int i = 0; i < frames; ++i) {
        w.step();
        for (const Leg& leg : legs) {
          const float sole = avatar->boneTransform(leg.foot)->position().y - ankleHeight;
          const float toes = avatar->boneTransform(leg.toes)->position().y;
          phaseLowest = std::min({phaseLowest, sole, toes});
          if (levelHead) highest = std::max(highest, sole);
        }
      }
      EXPECT_GT(phaseLowest, -0.02f) << "a sole or the toes sink into the floor";
      lowest = std::min(lowest, phaseLowest);
    };
    walk("forward", true, 180, [](XRState& s) { s.hands[0].thumbstick = {0, 1}; });
    walk("snap turn and walk on", true, 120, [](XRState& s) {
      s.hands[1].thumbstick = {1, 0};
      s.hands[0].thumbstick = {0.7f, 0.7f};
    });
    walk("backwards, looking down", false, 120, [](XRState& s) {
      s.hands[1].thumbstick = {0, 0};
      s.hands[0].thumbstick = {0, -1};
      s.head.rotation = Quat::euler(60, 0, 0);
    });
    walk("stopped", false, 60, [](XRState& s) {
      s.hands[0].thumbstick = {0, 0};
      s.hands[1].thumbstick = {0, 0};
    });
    std::printf("walking feet: sole from %.3f m; with the head level up to %.3f m above the floor\n", lowest, highest);
    EXPECT_LT(highest, 0.02f) << "with the head level the feet stand on the floor, not above it";
  }
}
