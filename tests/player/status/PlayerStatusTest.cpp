// The player's health on the shipped rig in the test room: hits, regeneration, the overlays
// before the eyes, and the reload of the scene at zero health.
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "player/PlayerStatus.h"
#include "tests/core/FieldNames.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;

// What a player's status looked like once the frame's per-frame work was done (after
// animation, before the end-of-frame scene load replaces the rig). Survives scene loads.
class StatusProbe final : public Component {
  ZOV_COMPONENT(StatusProbe)
 public:
  struct Seen {
    bool rigPresent = false;
    Vec3 rigPosition{};
    bool kinematic = false;
    float health = 0;
    bool loading = false;
    float overlayAlpha = 0;
    std::array<Color, 3> colors{};  // blood 1, blood 2, dark
    Vec2 blood2Scale{};
  };
  void onAfterAnimation() override {
    Seen s;
    GameObject* rig = scene().findWithTag("Player");
    PlayerStatus* st = rig ? rig->getComponent<PlayerStatus>() : nullptr;
    if (st) {
      s.rigPresent = true;
      s.rigPosition = rig->transform().position();
      s.kinematic = rig->getComponent<Rigidbody>()->isKinematic();
      s.health = st->health;
      s.loading = st->loading;
      s.overlayAlpha = st->overlayAlpha;
      s.colors = {st->bloodOverlay1->color(), st->bloodOverlay2->color(), st->darlOverlay->color()};
      s.blood2Scale = st->bloodOverlay2->drawnMaterial(0).mainTextureScale;
    }
    frames.push_back(s);
  }
  std::vector<Seen> frames;
};

struct Room {
  testsupport::TempDir data{"player_status"};  // the save folder, outliving the world
  World world;
  int loads = 0;
  StatusProbe* probe = nullptr;
  Room() {
    zovapp::GameSetupOptions options;
    options.contentDir = zovapp::findContentDir();
    options.dataDir = data.path();
    zovapp::setUpGameWorld(world, std::move(options));
    SceneManager* sm = SceneManager::get(world);
    EXPECT_TRUE(sm->loadSceneNow(0));
    sm->sceneLoaded().add([this] { ++loads; });
    GameObject& p = world.scene().createObject("StatusProbe");
    p.setKeepOnSceneLoad(true);
    probe = &p.addComponent<StatusProbe>();
  }
  PlayerStatus& status() {
    GameObject* rig = world.scene().findWithTag("Player");
    EXPECT_NE(rig, nullptr);
    return *rig->getComponent<PlayerStatus>();
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kH);
  }
};

void expectColor(const Color& c, float r, float g, float b, float a, const char* what) {
  EXPECT_NEAR(c.r, r, 1e-5f) << what;
  EXPECT_NEAR(c.g, g, 1e-5f) << what;
  EXPECT_NEAR(c.b, b, 1e-5f) << what;
  EXPECT_NEAR(c.a, a, 1e-5f) << what;
}

TEST(PlayerStatus, AHitTakesImpulseOverFiftyHealth) {
  Room r;
  r.step();
  PlayerStatus& s = r.status();
  ASSERT_FLOAT_EQ(s.health, 100);
  s.OnPlayerHit(500);
  EXPECT_FLOAT_EQ(s.health, 90);
  s.OnPlayerHit(25);
  EXPECT_FLOAT_EQ(s.health, 89.5f);
}

// Ten hits of 500 in one frame bring full health to exactly 0; twelve overkill it. Either way
// that frame reloads the scene once, parks the rig frozen at (100, 100, 100), does not
// regenerate from 0, and keeps every overlay value inside [0, 1]; the reloaded scene's rig is
// fresh and takes no second reload.
TEST(PlayerStatus, DeathReloadsTheSceneOnceWithTheRigParkedAndFrozen) {
  for (int hits : {10, 12}) {
    SCOPED_TRACE(hits);
    Room r;
    r.step();
    PlayerStatus& s = r.status();
    for (int i = 0; i < hits; ++i) s.OnPlayerHit(500);
    r.probe->frames.clear();
    r.step();
    ASSERT_EQ(r.probe->frames.size(), 1u);
    const StatusProbe::Seen& dead = r.probe->frames[0];
    ASSERT_TRUE(dead.rigPresent);
    EXPECT_EQ(dead.health, 0.0f) << "health at 0 does not regenerate";
    EXPECT_TRUE(dead.loading);
    EXPECT_TRUE(dead.kinematic);
    EXPECT_LT((dead.rigPosition - PlayerStatus::kParkingPosition).magnitude(), 1e-4f);
    EXPECT_EQ(dead.overlayAlpha, 1.0f);
    for (int i = 0; i < 2; ++i) expectColor(dead.colors[i], 0, 0, 0, 1, "blood");
    expectColor(dead.colors[2], 0, 0, 0, 1, "dark");
    EXPECT_EQ(dead.blood2Scale.y, 0.0f);
    EXPECT_EQ(r.loads, 1) << "the load runs at the end of the frame of death";

    r.step(90);
    EXPECT_EQ(r.loads, 1);
    const StatusProbe::Seen& after = r.probe->frames.back();
    ASSERT_TRUE(after.rigPresent);
    EXPECT_FLOAT_EQ(after.health, 100);
    EXPECT_FALSE(after.loading);
    EXPECT_FALSE(after.kinematic);
    EXPECT_LT(after.rigPosition.magnitude(), 5.0f) << "back at the scene's start";
  }
}

// A rig of its own with no scene list to reload from: the death is a set-up error, logged once,
// and hits on the parked rig in the frames after start nothing again.
TEST(PlayerStatus, HitsAfterDeathStartNothingAgain) {
  World world;
  world.addSystem<PhysicsWorld>(world);
  GameObject& rig = world.scene().createObject("Player");
  rig.addComponent<Rigidbody>();
  auto& s = rig.addComponent<PlayerStatus>();
  s.OnPlayerHit(5000);
  for (int i = 0; i < 10; ++i) {
    world.frame(kH);
    s.OnPlayerHit(500);
  }
  int errors = 0;
  for (const LogEntry& e : world.log().entries()) errors += e.level == LogLevel::Error;
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(s.loading);
  EXPECT_TRUE(rig.getComponent<Rigidbody>()->isKinematic());
  EXPECT_EQ(rig.transform().position(), PlayerStatus::kParkingPosition);
}

// health += maxHealth * 0.2 per second of scaled time: 20 per second at the defaults, half as
// fast at half speed, never past 100.
TEST(PlayerStatus, RegenerationFollowsTheTimeScale) {
  struct Case {
    float timeScale, start, expected;
  };
  constexpr int kFrames = 45;  // half a second of real time
  for (const Case& c : {Case{1.0f, 50, 60}, Case{0.5f, 50, 55}, Case{0.0f, 50, 50}, Case{1.0f, 95, 100}}) {
    SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale << " from " << c.start);
    Room r;
    r.step();
    r.world.time().setTimeScale(c.timeScale);
    r.status().health = c.start;
    r.step(kFrames);
    EXPECT_NEAR(r.status().health, c.expected, 1e-3f);
  }
}

// Blood layers tinted (h, h, h, 1 - h), the dark layer (0, 0, 0, 1 - h), the second blood
// layer's texture height 1 - alpha (0 at exactly zero health); out-of-range health (an
// overkill hit not yet clamped) gives the same as its bound, and more than full hides them.
TEST(PlayerStatus, OverlaysFadeInAsHealthDrops) {
  struct Case {
    float health;
    float h, alpha, scaleY;
    bool shown;
  };
  Room r;
  r.step();
  PlayerStatus& s = r.status();
  for (const Case& c : {Case{100, 1, 0, 1, true}, Case{50, 0.5f, 0.5f, 0.5f, true}, Case{0, 0, 1, 0, true},
                        Case{-150, 0, 1, 0, true}, Case{130, 1, 0, 1, false}}) {
    SCOPED_TRACE(c.health);
    s.health = c.health;
    s.UpdateOverlay();
    EXPECT_FLOAT_EQ(s.overlayAlpha, c.alpha);
    expectColor(s.bloodOverlay1->color(), c.h, c.h, c.h, c.alpha, "blood 1");
    expectColor(s.bloodOverlay2->color(), c.h, c.h, c.h, c.alpha, "blood 2");
    expectColor(s.darlOverlay->color(), 0, 0, 0, c.alpha, "dark");
    EXPECT_FLOAT_EQ(s.bloodOverlay2->drawnMaterial(0).mainTextureScale.x, 1);
    EXPECT_FLOAT_EQ(s.bloodOverlay2->drawnMaterial(0).mainTextureScale.y, c.scaleY);
    for (MeshRenderer* o : {s.bloodOverlay1.get(), s.bloodOverlay2.get(), s.darlOverlay.get()})
      EXPECT_EQ(o->gameObject().activeSelf(), c.shown) << o->gameObject().name();
  }
}

}  // namespace

namespace {

// Scenes, templates and the report reach the fields by these names (the irregular ones
// included); the run-time flags and read-outs are state, which files cannot set.
TEST(PlayerStatus, FieldNamesAndKinds) {
  World world;
  auto& s = world.scene().createObject("Player").addComponent<PlayerStatus>();
  coretest::FieldNameCollector c;
  s.visit(c);
  EXPECT_EQ(c.names, (std::vector<std::string>{"health", "recoveryRate", "enterdVehicle", "isInVehicle",
                                               "inMenuTriggerZone", "overlayFadeOutSpeed", "bloodOverlay1",
                                               "bloodOverlay2", "darlOverlay", "maxHealth", "overlayAlpha", "loading"}));
  EXPECT_EQ(c.state, (std::vector<std::string>{"enterdVehicle", "isInVehicle", "inMenuTriggerZone", "overlayAlpha",
                                               "loading"}));
}

}  // namespace
