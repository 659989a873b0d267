// The shipped headless demo (content/timelines/demo.json) played in the shipped test room
// (scene 0) through the game's own world set-up: after a prelude (4 s: the player strafes right,
// snap-turns left towards the table and crouches), the right hand takes the box from the table, lifts and turns it, hands it to the left,
// the left throws it over the table, then both hands climb the fixed bar.
#include "GrabWorld.h"

#include "app/GameSetup.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/physics/PhysicsComponents.h"
#include "interaction/InteractionComponents.h"
#include "player/PlayerComponents.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>

using namespace grabtest;
namespace fs = std::filesystem;

namespace {

constexpr double kPrelude = 4.0;  // s of strafing, turning and crouching before the grab part

// An empty variable counts as unset. The fallback is relative to the working directory, so the
// tests must then run from the folder that holds content.
fs::path contentDir() {
  const char* env = std::getenv("ZOV_CONTENT_DIR");
  return env && *env ? fs::path(env) : fs::path("content");
}

// The pointers refer to objects in the world's scene, stay null until build finds them and must
// not be used after the Demo is gone.
struct Demo {
  testsupport::TempDir data{"demo_timeline"};  // the save folder, outliving the world
  engine::World world;
  GameObject* player = nullptr;
  GameObject* box = nullptr;
  GameObject* bar = nullptr;

  // Expects `error` to be empty on entry: the result is taken from it at the end, so old text
  // would make a good build report failure.
  bool build(std::string& error) {
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    if (!dev->timeline().loadFile(contentDir() / "timelines" / "demo.json", error)) return false;
    zovapp::GameSetupOptions options;
    options.contentDir = contentDir();
    options.dataDir = data.path();
    // Hands the device over and leaves `dev` null, which is why the timeline had to be loaded
    // first.
    options.device = std::move(dev);
    zovapp::setUpGameWorld(world, std::move(options));
    if (!engine::SceneManager::get(world)->loadSceneNow(0)) {
      error = "cannot load the test room";
      return false;
    }
    player = world.scene().findWithTag("Player");
    box = world.scene().find("Props/Box");
    bar = world.scene().find("Props/ClimbBar");
    if (!player || !box || !bar) error = "the test room lacks the player, the box or the bar";
    return error.empty();
  }
  // `t` counts from the end of the prelude, so runUntil(2.6) stops at 6.6 s of world time. Calls
  // continue from where the last one stopped, and a time already passed runs no frame. The 1e-9
  // absorbs rounding in the summed time, which could otherwise cost an extra frame.
  void runUntil(double t) {
    while (world.time().realtimeSinceStartup() < kPrelude + t - 1e-9) world.frame(kH);
  }
};

}  // namespace

TEST(DemoTimeline, GrabLiftTurnHandOverThrowAndClimb) {
  Demo d;
  std::string error;
  ASSERT_TRUE(d.build(error)) << error;
  auto* box = d.box->getComponent<ZovGrabInteractable>();
  auto* bar = d.bar->getComponent<ZovGrabInteractable>();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(bar, nullptr);
  // Taken before the first frame, so the later comparisons span the prelude as well.
  const Vec3 boxStart = d.box->transform().position();
  const float rigStart = d.player->transform().position().y;

  d.runUntil(2.6);
  EXPECT_TRUE(box->rightGrabbed) << "the right hand took the box";
  EXPECT_FALSE(box->leftGrabbed);

  d.runUntil(4.2);
  EXPECT_GT(d.box->transform().position().y, 1.0f) << "lifted";
  // The absolute value accepts a turn either way, and 0.9 leaves about 26 degrees of slack around
  // the x axis.
  const Vec3 fwd = d.box->transform().forward();
  EXPECT_GT(std::abs(fwd.x), 0.9f) << "turned a quarter about the vertical";

  d.runUntil(5.6);
  EXPECT_TRUE(box->leftGrabbed) << "handed over to the left";
  EXPECT_FALSE(box->rightGrabbed);

  d.runUntil(6.9);
  EXPECT_FALSE(box->isSelected) << "thrown";
  EXPECT_GT(d.box->getComponent<Rigidbody>()->velocity().z, 1.5f);

  d.runUntil(9.5);
  EXPECT_TRUE(bar->leftGrabbed && bar->rightGrabbed) << "both hands on the bar";

  d.runUntil(12.0);
  const Vec3 boxEnd = d.box->transform().position();
  EXPECT_GT(boxEnd.z, 1.5f) << "landed beyond the table";
  EXPECT_GT((boxEnd - boxStart).magnitude(), 1.0f);
  EXPECT_GT(d.player->transform().position().y - rigStart, 0.2f) << "the rig climbed";
  // The grips must have lasted through the climb, not just begun it.
  EXPECT_TRUE(bar->leftGrabbed && bar->rightGrabbed);
}

TEST(DemoTimeline, SameRunTwiceGivesTheSameResult) {
  Vec3 box[2], rig[2];
  // Each pass builds a new world and plays 16 s, prelude included, so a divergence at an earlier
  // stage can show in the final positions.
  for (int i = 0; i < 2; ++i) {
    Demo d;
    std::string error;
    ASSERT_TRUE(d.build(error)) << error;
    d.runUntil(12.0);
    box[i] = d.box->transform().position();
    rig[i] = d.player->transform().position();
  }
  EXPECT_EQ(box[0], box[1]);
  EXPECT_EQ(rig[0], rig[1]);
}

TEST(GrabTemplates, EachGrabObjectLoadsWithItsRole) {
  struct Case {
    const char* name;
    bool twoHands, climbable, kinematic;
  };
  const Case cases[] = {{"Box", false, false, false},
                        {"HeavyBox", true, false, false},
                        {"LongBar", true, false, false},
                        {"ClimbBar", true, true, true}};
  engine::World world;
  auto& assets = world.addSystem<engine::Assets>(world, contentDir());
  // This world does not go through the game's set-up, so the component types are registered by
  // hand, before the first template that may use them is requested.
  engine::registerPhysicsComponents(assets.registry());
  registerCoreComponents(assets.registry());
  registerPlayerComponents(assets.registry());
  registerInteractionComponents(assets.registry());
  // The long bar's grip zones carry posed hand models (an animator and the content's PosedHand).
  engine::registerAnimationComponents(assets.registry());
  registerHumanoidComponents(assets.registry());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* t = assets.templateObject(c.name);
    ASSERT_NE(t, nullptr);
    // The checks run on an instantiated copy, as a scene would get it, rather than on the
    // template.
    GameObject& g = engine::instantiate(*t, Vec3{}, Quat::identity());
    auto* grab = g.getComponent<ZovGrabInteractable>();
    auto* body = g.getComponent<Rigidbody>();
    ASSERT_NE(grab, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(grab->twoHandGrab, c.twoHands);
    EXPECT_EQ(grab->climbable, c.climbable);
    EXPECT_EQ(body->isKinematic(), c.kinematic);
    std::vector<engine::Collider*> cols;
    g.getComponents(cols);
    int triggers = 0, solids = 0;
    // The conditional yields the counter itself, not a copy of its value, so the increment lands
    // on one of the two ints.
    for (engine::Collider* col : cols) (col->isTrigger() ? triggers : solids)++;
    EXPECT_EQ(triggers, 1) << "one volume the hands enter";
    EXPECT_EQ(solids, 1);
  }
}
