// The shipped range (scene 5) played with its demo timeline (content/timelines/range.json)
// through the game's own set-up: the right hand takes the pistol from the table, aims it at the
// standing dummy and fires twice, then at the metal plate, twice at the crate (which breaks),
// and at the wooden target.
#include "RangeGame.h"

#include "app/GameSetup.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/destruction/MeshFracture.h"
#include "npc/CommonNPCTriggers.h"
#include "player/PlayerStatus.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace guntest;
namespace fs = std::filesystem;

namespace {

// The scene world and what a run through it leaves behind. The pointers aim at objects of the
// world held here and stay null until build() succeeds, so runUntil(), which reads the gun
// unchecked, may only follow a build() that returned true.
struct Range {
  engine::World world;
  GameObject* pistol = nullptr;
  Gun* gun = nullptr;
  int dummyShots = 0;
  std::vector<std::string> struck;  // what each shot's ray struck (object path)

  // Stops at the first failure with the reason in `error`. The timeline is loaded before the
  // device is moved into the options, because after that move `dev` is empty.
  bool build(std::string& error) {
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    if (!dev->timeline().loadFile(contentDir() / "timelines" / "range.json", error)) return false;
    zovapp::GameSetupOptions options;
    options.contentDir = contentDir();
    options.dataDir = fs::temp_directory_path() / "zov_range_timeline_test";
    options.device = std::move(dev);
    zovapp::setUpGameWorld(world, std::move(options));
    if (!engine::SceneManager::get(world)->loadSceneNow(5)) {
      error = "cannot load the range";
      return false;
    }
    pistol = world.scene().find("Guns/Pistol");
    GameObject* dummy = world.scene().find("Lane/Dummy");
    if (!pistol || !dummy) {
      error = "the range lacks the pistol or the dummy";
      return false;
    }
    gun = pistol->getComponent<Gun>();
    auto* npc = dummy->getComponent<CommonNPCTriggers>();
    if (!gun || !npc) {
      error = "the pistol has no Gun or the dummy no CommonNPCTriggers";
      return false;
    }
    // The listener keeps `this`, so a Range must stay at one address once built: copying or moving
    // it would leave the count going to the old object.
    npc->OnNPCShot.add([this] { ++dummyShots; });
    return true;
  }
  // Steps whole frames of kH up to an absolute time, not a duration: runUntil(4.1) after
  // runUntil(3.0) plays 1.1 s, and a time already reached plays nothing. The 1e-9 slack keeps
  // rounding in the summed clock from adding one more frame.
  void runUntil(double t) {
    while (world.time().realtimeSinceStartup() < t - 1e-9) {
      // A shot is recognised by its effect: the magazine holds fewer rounds after the frame than
      // before it. Without a magazine the count is 0 and nothing is recorded.
      const int before = gun->magizine ? gun->magizine->rounds : 0;
      Transform* b = gun->barrel.get();
      engine::RaycastHit hit;
      // The aim is taken before the frame, with the gun's own range and layer mask, since the
      // frame may move the barrel or remove the thing that was hit.
      const bool aimed = engine::PhysicsWorld::get(world)->raycast(b->position(), b->forward(), hit, Gun::kRange,
                                                                   static_cast<uint32_t>(gun->hitLayer));
      // Kept as text and not as a pointer, so the path survives the object: the second crate hit
      // is still recorded after the crate has broken up.
      const std::string target = aimed ? hit.transform()->path() : "-";
      world.frame(kH);
      if (gun->magizine && gun->magizine->rounds < before) struck.push_back(target);
      // With ZOV_RANGE_TRACE set, prints a line every 45 frames and on each frame the count fell.
      // The barrel values are from after the frame, the aim from before it.
      if (std::getenv("ZOV_RANGE_TRACE") && (world.time().frameCount() % 45 == 0 || (gun->magizine && gun->magizine->rounds < before))) {
        const engine::Vec3 p = b->position(), f = b->forward();
        std::printf("t=%.3f held=%d rounds=%d barrel=(%.3f %.3f %.3f) fwd=(%.4f %.4f %.4f) aim=%s (%.2f %.2f %.2f)\n",
                    world.time().realtimeSinceStartup(), gun->triggerZone->selectedRight ? 1 : 0,
                    gun->magizine ? gun->magizine->rounds : -1, p.x, p.y, p.z, f.x, f.y, f.z, target.c_str(), hit.point.x,
                    hit.point.y, hit.point.z);
      }
    }
  }
};

}  // namespace

namespace {
// Searching backwards from index 0 can only match at the very start, so "Lane/Dummy/" accepts
// "Lane/Dummy/physical/Hips" but not a path that merely contains it.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// One continuous run: each runUntil() carries on from the last, and its time falls between two
// events of range.json. Shifting events in that timeline means shifting these times as well.
TEST(RangeTimeline, ThePlayerTakesThePistolAndHitsTheDummyAndTheTargets) {
  Range r;
  std::string error;
  ASSERT_TRUE(r.build(error)) << error;
  ASSERT_NE(r.gun->magizine.get(), nullptr);
  // Read before the first shot, as the base for the count at the end.
  const int rounds = r.gun->magizine->rounds;
  auto* zone = r.gun->triggerZone.get();
  ASSERT_NE(zone, nullptr);
  auto* status = r.world.scene().findWithTag("Player")->getComponent<PlayerStatus>();
  ASSERT_NE(status, nullptr);

  r.runUntil(3.0);
  EXPECT_TRUE(zone->selectedRight) << "the right hand holds the pistol by its grip";
  EXPECT_GT(r.pistol->transform().position().y, 1.2f) << "lifted off the table";

  r.runUntil(4.1);
  EXPECT_EQ(r.dummyShots, 1);
  EXPECT_TRUE(r.world.scene().find("BloodSpray") || r.world.scene().find("BloodDrops")) << "the dummy bleeds";
  r.runUntil(5.0);
  EXPECT_EQ(r.dummyShots, 2);

  r.runUntil(6.5);
  GameObject* plate = r.world.scene().find("Lane/MetalPlate");
  ASSERT_NE(plate, nullptr);
  EXPECT_NE(plate->transform().find("ImpactMetal"), nullptr) << "the metal effect sits on the plate";

  auto* crate = r.world.scene().find("Lane/Crate")->getComponent<engine::MeshFracture>();
  ASSERT_NE(crate, nullptr);
  // This stop lies between the two crate hits, so the damage of the first can be read while the
  // crate still stands.
  r.runUntil(8.2);
  EXPECT_FLOAT_EQ(crate->damage, 10);
  r.runUntil(9.0);
  // From here `crate` refers to a component of an object no longer in the scene, so it must not be
  // read again.
  EXPECT_EQ(r.world.scene().find("Lane/Crate"), nullptr) << "the second hit broke the crate";
  GameObject* piece = r.world.scene().find("CrateNW");
  ASSERT_NE(piece, nullptr);
  EXPECT_NE(piece->getComponent<Rigidbody>(), nullptr);

  r.runUntil(10.5);
  GameObject* wood = r.world.scene().find("Lane/WoodTarget");
  ASSERT_NE(wood, nullptr);
  EXPECT_NE(wood->transform().find("ImpactWood"), nullptr);

  r.runUntil(12.3);
  // The slash after Dummy demands a hit on one of its children, while the other targets may be
  // struck themselves.
  const std::vector<const char*> want = {"Lane/Dummy/", "Lane/Dummy/", "Lane/MetalPlate", "Lane/Crate", "Lane/Crate",
                                         "Lane/WoodTarget"};
  // Asserted, not just expected, because the loop below indexes `struck` by the length of `want`.
  ASSERT_EQ(r.struck.size(), want.size()) << "six shots";
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(startsWith(r.struck[i], want[i])) << i << ": " << r.struck[i];
  EXPECT_EQ(r.gun->magizine->rounds, rounds - 6) << "each shot chambered the next round";
  EXPECT_TRUE(r.gun->bulletIn);
  EXPECT_EQ(r.dummyShots, 2);
  EXPECT_EQ(r.world.scene().find("ImpactWood"), nullptr) << "surface effects are gone after 2 s";
  EXPECT_GT(status->health, 99.0f) << "nobody shot the player";
}

// Compares where a hand-held object, the shot dummy and a piece of the broken crate end up, so a
// difference in input, physics or breaking between runs shows.
TEST(RangeTimeline, SameRunTwiceGivesTheSameResult) {
  Vec3 pistol[2], hips[2], piece[2];
  std::vector<std::string> struck[2];
  for (int i = 0; i < 2; ++i) {
    // Built inside the loop so that each run has its own world; the results are copied out before
    // that world is destroyed.
    Range r;
    std::string error;
    ASSERT_TRUE(r.build(error)) << error;
    r.runUntil(12.0);
    pistol[i] = r.pistol->transform().position();
    GameObject* h = r.world.scene().find("Lane/Dummy/physical/Hips");
    ASSERT_NE(h, nullptr);
    hips[i] = h->transform().position();
    GameObject* p = r.world.scene().find("CrateSE");
    ASSERT_NE(p, nullptr);
    piece[i] = p->transform().position();
    struck[i] = r.struck;
  }
  EXPECT_EQ(pistol[0], pistol[1]);
  EXPECT_EQ(hips[0], hips[1]);
  EXPECT_EQ(piece[0], piece[1]);
  EXPECT_EQ(struck[0], struck[1]);
}

// Spawns each gun alone, with no scene loaded and no hand holding it, and fires it from code.
TEST(GunTemplates, EachGunLoadsWholeAndFiresFromItsTemplate) {
  struct Case {
    const char* name;
    bool automatic;
    GunType type;
    int rounds;  // in the feeding magazine once ready: a break-action has one shell chambered
    bool caseOnShot;  // a break-action keeps its spent shells until it is opened
  };
  for (const Case& c : {Case{"Pistol", false, GunType::Secondary, 12, true}, Case{"Rifle", true, GunType::Primary, 30, true},
                        Case{"Shotgun", false, GunType::Primary, 1, false}}) {
    // Names the gun in a failure message. A failed ASSERT leaves the whole test, so the guns after
    // it are not tried.
    SCOPED_TRACE(c.name);
    // A fresh world for each gun; otherwise the shotgun's check for no "BulletCase" could find one
    // left by an earlier gun.
    engine::World world;
    zovapp::GameSetupOptions options;
    options.contentDir = contentDir();
    options.dataDir = fs::temp_directory_path() / "zov_gun_templates_test";
    zovapp::setUpGameWorld(world, std::move(options));
    GameObject* t = engine::Assets::get(world)->templateObject(c.name);
    ASSERT_NE(t, nullptr);
    GameObject& g = engine::instantiate(*t, Vec3{0, 1.5f, 0}, Quat::identity());
    // Nobody holds the gun, so with gravity on it would fall during the frames below.
    g.getComponent<Rigidbody>()->setUseGravity(false);
    world.frame(kH);
    world.frame(kH);  // a shut break-action locks on its second frame
    Gun* gun = g.getComponent<Gun>();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->automatic, c.automatic);
    EXPECT_EQ(gun->type, c.type);
    ASSERT_TRUE(gun->triggerZone && gun->barrel && gun->magizine && gun->gunAnimation);
    EXPECT_EQ(gun->magizine->rounds, c.rounds);
    EXPECT_TRUE(gun->bulletIn) << "ready to fire from the table";
    GunAnimation& anim = *gun->gunAnimation;
    ASSERT_TRUE(anim.impactEffects && anim.source && anim.exitLinear && anim.caseExit && anim.muzzleFlash);
    EXPECT_GE(anim.impactEffects->impactPrefabs.prefabs.size(), 6u);
    EXPECT_FALSE(anim.impactEffects->bloodPrefabs.prefabs.empty());
    EXPECT_FALSE(anim.muzzleFlash->activeSelf()) << "no flash before the first shot";
    // The gun was spawned unrotated, so world z can stand for its forward direction.
    EXPECT_GT(g.transform().find("Barrel")->position().z, g.transform().position().z) << "the muzzle is in front";

    gun->RequestShot();
    world.frame(kH);
    world.frame(kH);
    // For the shotgun this goes from 1 to 0, yet a round is still chambered: the second shell's
    // has moved up.
    EXPECT_EQ(gun->magizine->rounds, c.rounds - 1);
    EXPECT_TRUE(gun->bulletIn) << "the next round is chambered";
    EXPECT_TRUE(anim.source->isPlaying()) << "the shot sounds";
    EXPECT_TRUE(anim.muzzleFlash->activeSelf());
    auto* flash = anim.muzzleFlash->getComponent<engine::ParticleSystem>();
    ASSERT_NE(flash, nullptr);
    EXPECT_GT(flash->particleCount(), 0) << "the muzzle flashes";
    // Checks both ways: a case must be there for the pistol and rifle, and must not be for the
    // shotgun.
    EXPECT_EQ(world.scene().find("BulletCase") != nullptr, c.caseOnShot);
  }
}
