// Firing a held gun through the scripted device: when shots fall for a per-frame trigger
// script, how the chamber and the magazine count, what a dry pull does, and the recoil of a shot
// that strikes nothing. Plus the two shot-request paths (a character's brain, a turret).
#include "GunWorld.h"

#include "engine/physics/FixedJoint.h"
#include "npc/CommonNPCTriggers.h"
#include "weapons/AutoGun.h"

#include <vector>

using namespace guntest;

namespace {

// Frames (from the first scripted one) at which the gun fired.
std::vector<int> shotFrames(GunWorld& w, GunRig& r, const std::vector<float>& axis) {
  std::vector<int> frames;
  for (size_t i = 0; i < axis.size(); ++i) {
    const int before = r.mag->rounds;
    w.trigger(1, axis[i]);
    w.step();
    if (r.mag->rounds < before) frames.push_back(static_cast<int>(i));
  }
  return frames;
}

std::vector<float> held(int frames, float v = 1.0f) { return std::vector<float>(static_cast<size_t>(frames), v); }
std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(GunCadence, ShotFramesFollowTheTriggerScript) {
  struct Case {
    const char* name;
    bool automatic;
    float rate;  // s
    std::vector<float> axis;  // trigger axis per frame (90 fps)
    std::vector<int> shots;   // frames with a shot
  };
  const std::vector<Case> cases = {
      {"semi: held for a second fires once", false, 0.5f, held(90), {0}},
      {"semi: let down below 0.2 re-arms", false, 0.5f, held(10) + held(3, 0.1f) + held(10), {0, 13}},
      {"semi: resting at 0.2 is released but not re-armed", false, 0.5f, held(10) + held(3, 0.2f) + held(10), {0}},
      {"semi: easing to 0.3 stays pressed", false, 0.5f, held(10) + held(3, 0.3f) + held(10), {0}},
      // Automatic: a shot every rate x 90 frames plus one (the counter, run down by 1/90 s a
      // frame, keeps a float remainder a hair above zero at rate x 90), so 1.1 s held at 0.5 s
      // gives three shots, at 0, 0.51 and 1.02 s.
      {"auto 0.5 s: held 1.1 s", true, 0.5f, held(99), {0, 46, 92}},
      {"auto 0.1 s: held 0.35 s", true, 0.1f, held(32), {0, 10, 20, 30}},
      // Released mid-way: the counter keeps running only while the grip is held, and the next
      // press fires at once when it has run out.
      {"auto 0.1 s: release and press again", true, 0.1f, held(3) + held(20, 0.0f) + held(2), {0, 23}},
      {"auto 0.1 s: a quick re-press waits for the counter", true, 0.1f, held(3) + held(2, 0.0f) + held(8), {0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GunWorld w;
    GunRig r = w.buildGun({0.5f, 0.9f, 1.0f}, 100, c.automatic, c.rate);
    r.gun->bulletIn = true;
    ASSERT_TRUE(w.holdRight(r));
    std::vector<int> got = shotFrames(w, r, c.axis);
    std::string seen;
    for (int f : got) seen += std::to_string(f) + " ";
    ASSERT_EQ(got.size(), c.shots.size()) << seen;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.shots[i]) << "shot " << i << ": " << seen;
  }
}

TEST(GunChamber, HandleChambersShotsConsumeThenOneClickAndSilence) {
  GunWorld w;
  GunRig r = w.buildGun({0.5f, 0.9f, 1.0f}, 2);
  ASSERT_TRUE(w.holdRight(r));
  auto pull = [&] {
    w.trigger(1, 1.0f);
    w.step();
    w.trigger(1, 0.0f);
    w.step(3);
  };
  struct Counts {
    int shots, clicks, rounds;
    bool chambered;
  };
  auto counts = [&] { return Counts{w.voices(kShotClip), w.voices(kClickClip), r.mag->rounds, r.gun->bulletIn}; };
  auto expect = [&](const char* what, Counts want) {
    const Counts got = counts();
    EXPECT_EQ(got.shots, want.shots) << what;
    EXPECT_EQ(got.clicks, want.clicks) << what;
    EXPECT_EQ(got.rounds, want.rounds) << what;
    EXPECT_EQ(got.chambered, want.chambered) << what;
  };

  pull();
  expect("a fresh gun has nothing chambered and no click armed", {0, 0, 2, false});
  r.gun->RechargingHandlePulled();
  expect("the handle chambers a round from the magazine", {0, 0, 1, true});
  pull();
  expect("a shot chambers the next", {1, 0, 0, true});

  r.gun->rechargeHandleGrabbed = true;  // a hand holds the handle
  pull();
  expect("holding the handle blocks the shot", {1, 0, 0, true});
  r.gun->rechargeHandleGrabbed = false;

  pull();
  expect("the last round fires and leaves the chamber empty", {2, 0, 0, false});
  r.gun->rechargeHandleGrabbed = true;
  pull();
  expect("holding the handle blocks the click too", {2, 0, 0, false});
  r.gun->rechargeHandleGrabbed = false;
  pull();
  expect("the first dry pull clicks", {2, 1, 0, false});
  pull();
  pull();
  expect("later dry pulls are silent", {2, 1, 0, false});
  r.gun->RechargingHandlePulled();
  pull();
  expect("working the handle on an empty magazine arms one click", {2, 2, 0, false});

  // A live round ejected by the handle is thrown out and lost.
  r.mag->rounds = 1;
  r.gun->RechargingHandlePulled();
  ASSERT_TRUE(r.gun->bulletIn);
  r.gun->RechargingHandlePulled();
  expect("a chambered round is thrown out by the handle", {2, 2, 0, false});
}

TEST(GunRecoil, AShotIntoNothingKicksTheGunBackMuzzleUpAndStillCycles) {
  GunWorld w;
  GunRig r = w.buildGun({0, 5, 0}, 3);
  r.body->setUseGravity(false);
  r.object->transform().setRotation(Quat::euler(0, 180, 0));  // towards empty space (-z)
  r.gun->bulletIn = true;
  w.step();
  ASSERT_TRUE(r.body->velocity().magnitude() < 1e-6f);
  const int cases = [&] {
    std::vector<DestroyAfter*> all;
    w.world.scene().findObjectsOfType(all, false);
    return static_cast<int>(all.size());
  }();
  r.gun->RequestShot();
  w.step();  // the shot (per frame) ...
  w.step();  // ... pushes in the next physics step
  const Vec3 fwd = r.object->transform().forward();
  const Vec3 up = r.object->transform().up();
  const Vec3 v = r.body->velocity();
  // 10 N for one 1/90 s step on 0.9 kg, along -(forward - 0.2 up) normalised.
  const float dv = r.gun->recoilFactor * kH / 0.9f;
  EXPECT_NEAR(dot(v, fwd), -dv / std::sqrt(1.04f), dv * 0.05f);
  EXPECT_NEAR(dot(v, up), 0.2f * dv / std::sqrt(1.04f), dv * 0.05f);
  const Vec3 muzzle = r.body->getPointVelocity(r.barrel->position()) - v;
  EXPECT_GT(dot(muzzle, up), 0.0f) << "the muzzle rises";
  EXPECT_EQ(w.voices(kShotClip), 1) << "effects play without a hit";
  std::vector<DestroyAfter*> after;
  w.world.scene().findObjectsOfType(after, false);
  EXPECT_EQ(static_cast<int>(after.size()), cases + 1) << "a spent case flew out";
  EXPECT_TRUE(r.gun->bulletIn);
  EXPECT_EQ(r.mag->rounds, 2) << "the next round is chambered";
  EXPECT_LT((r.slide->localPosition() - r.anim->startPos).magnitude(), 0.03f);
  EXPECT_GT((r.slide->localPosition() - r.anim->startPos).magnitude(), 0.0f) << "the slide eases back";
}

TEST(GunRequests, ACharactersRequestFiresOnceWithoutAMagazine) {
  GunWorld w;
  GunRig r = w.benchGun({1.5f, 1, 0}, -1);
  GameObject& target = w.world.scene().createObject("Target");
  target.transform().setPosition({1.5f, 1, 3});
  target.addComponent<engine::BoxCollider>().setSize({1, 1, 0.2f});
  auto& npc = target.addComponent<CommonNPCTriggers>();
  int hits = 0;
  npc.OnNPCShot.add([&] { ++hits; });
  r.gun->usedByNPC = true;
  GameObject& grip = r.zone->gameObject();
  r.gun->colliders.emplace_back(&grip);
  w.step();
  EXPECT_FALSE(grip.activeSelf()) << "hidden while a character carries the gun";

  r.gun->RequestChamberedShot();
  w.step(5);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(w.voices(kShotClip), 1);
  EXPECT_FALSE(r.gun->bulletIn) << "no magazine: nothing chambered after the shot";
  EXPECT_FALSE(r.gun->spawn);

  r.gun->RequestShot();  // a request without a cartridge: the one click
  w.step();
  r.gun->RequestShot();
  w.step();
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(w.voices(kClickClip), 1);

  r.gun->RequestChamberedShot();
  w.step();
  EXPECT_EQ(hits, 2) << "every request fires: a character's gun is never blocked";

  r.object->addComponent<engine::FixedJoint>();
  r.gun->UnUseNPC();
  w.step();
  EXPECT_TRUE(grip.activeSelf());
  EXPECT_FALSE(r.gun->usedByNPC);
  EXPECT_EQ(r.object->getComponent<engine::FixedJoint>(), nullptr) << "dropped from the hand";
}

TEST(AutoGun, FiresAtTheHeadEveryPeriodUntilEmptyThenClicksOnceAndNeverDrifts) {
  GunWorld w;
  GunRig r = w.buildGun({1.5f, 1.5f, 0}, 2);  // dynamic, with gravity: the turret must hold still
  r.gun->bulletIn = true;
  auto& turret = r.object->addComponent<AutoGun>();
  turret.FireRate = 0.5f;
  GameObject& head = w.world.scene().createObject("Head");
  head.setTag("ZombieHead");
  head.transform().setPosition({3.5f, 1.5f, 4});
  head.addComponent<engine::SphereCollider>().setRadius(0.3f);
  auto& npc = head.addComponent<CommonNPCTriggers>();
  int hits = 0;
  npc.OnNPCShot.add([&] { ++hits; });
  const Vec3 start = r.object->transform().position();
  w.run(3.0);
  EXPECT_EQ(hits, 3) << "the chambered round and the magazine's two";
  EXPECT_EQ(w.voices(kShotClip), 3);
  EXPECT_EQ(w.voices(kClickClip), 1) << "empty: one click, then silence";
  EXPECT_LT((r.object->transform().position() - start).magnitude(), 1e-4f);
  EXPECT_LT(r.body->velocity().magnitude(), 0.2f) << "no speed built up from gravity and recoil";
  EXPECT_LT(r.body->angularVelocity().magnitude(), 0.5f);
  const Vec3 aim = (head.transform().position() - start).normalized();
  EXPECT_GT(dot(r.object->transform().forward(), aim), 0.999f) << "looks at the head";
}
