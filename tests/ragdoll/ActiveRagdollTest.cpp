// The active ragdoll as a player meets it in the test room: knocked over only once it has
// stood for a second, limp while down, up again about three seconds after coming to rest, and
// never while a hand holds it, told not to, or dead.
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "interaction/ZovGrabInteractable.h"
#include "tests/ragdoll/RagdollWorld.h"

namespace {

using namespace ragdolltest;
using engine::Vec3;
using ZovRagdoll::RagdollState;

// The shove that tips the rig forward onto its front (or, reversed, backwards onto its back).
constexpr Vec3 kPushForward{0, 0, 6};
constexpr float kSpinForward = 60;

engine::Animator& animatorOf(RagdollWorld& w) { return *w.rig->animator; }

// Self-collision as the physics world sees it, between the two thighs (never jointed together).
bool thighsCollide(RagdollWorld& w) {
  auto* a = w.bone(9).physical->gameObject().getComponent<engine::Collider>();
  auto* b = w.bone(12).physical->gameObject().getComponent<engine::Collider>();
  return !engine::PhysicsWorld::get(w.world)->getIgnoreCollision(*a, *b);
}

// Knocks the rig over (after its first second) and steps until it is down and limp.
void knockOver(RagdollWorld& w, float direction = 1) {
  w.run(2.0);
  w.shove(kPushForward * direction, kSpinForward * direction);
  ASSERT_TRUE(w.runUntil([&] { return w.rig->state == RagdollState::Unpinned; }, 0.5));
  w.step();
}

TEST(ActiveRagdoll, StandsPinnedFromTheTemplate) {
  RagdollWorld w;
  ASSERT_TRUE(w.rig);
  w.step();  // the first update builds the bones
  ASSERT_EQ(w.rig->ragdollBones.size(), 15u);
  EXPECT_EQ(w.bone(0).bone, engine::HumanBone::Hips);
  w.run(3.0);
  EXPECT_EQ(w.rig->state, RagdollState::Pinned);
  EXPECT_TRUE(w.allTrackersActive());
  EXPECT_LT(w.hipsError(), w.rig->maxPinError);
  EXPECT_NEAR(w.hipsBody().transform().position().y, w.bone(0).animated->position().y, 0.03f);
  EXPECT_EQ(w.errors(), 0);
}

TEST(ActiveRagdoll, AHardPushUnpinsOnlyAfterTheFirstSecond) {
  const struct {
    double pushAt;
    bool unpins;
  } cases[] = {{0.5, false}, {2.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pushAt);
    RagdollWorld w;
    ASSERT_TRUE(w.rig);
    w.run(c.pushAt);
    w.shove(kPushForward, kSpinForward);
    // Within the first second the twist is there but the rig holds on; after it the same
    // shove knocks it over within a few frames.
    float worst = 0;
    bool unpinned = false;
    for (int i = 0; i < 40 && !unpinned; ++i) {
      if (!c.unpins && w.rig->justRevivedCounter >= ZovRagdoll::ZovActiveRagdoll::kKnockOverGrace) break;
      w.step();
      worst = std::max(worst, w.hipsError());
      unpinned = w.rig->state == RagdollState::Unpinned;
    }
    EXPECT_GT(worst, w.rig->maxPinError);
    EXPECT_EQ(unpinned, c.unpins);
    if (!c.unpins) continue;
    EXPECT_TRUE(w.allTrackersActive());  // the frame that unpins changes nothing else yet
    w.step();
    EXPECT_FALSE(w.anyTrackerActive());
    ASSERT_TRUE(w.rig->cJoint);
    EXPECT_EQ(w.rig->cJoint->connectedBody(), &w.hipsBody());
  }
}

TEST(ActiveRagdoll, AtRestItGetsUpFromItsBackOrFrontAndIsPinnedAgainAboutThreeSecondsLater) {
  const struct {
    const char* name;
    float direction;
    const char* flag;
    const char* other;
  } cases[] = {{"front", 1, "GetUpFront", "GetUpBack"}, {"back", -1, "GetUpBack", "GetUpFront"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RagdollWorld w;
    ASSERT_TRUE(w.rig);
    knockOver(w, c.direction);
    ASSERT_TRUE(w.runUntil([&] { return w.rig->isReviving; }, 6.0));
    const double restAt = w.now();
    // Belly down or up, as the flag says.
    EXPECT_EQ(w.bone(0).physical->forward().y > 0, c.direction < 0);
    EXPECT_TRUE(animatorOf(w).getBool(c.flag));
    EXPECT_FALSE(animatorOf(w).getBool(c.other));
    EXPECT_EQ(animatorOf(w).speed(), 0.5f);
    EXPECT_FALSE(thighsCollide(w));  // its own bones pass through each other while getting up
    // It gets up where it lies: pushing off the ground, not dragged along by its own trackers.
    const Vec3 restPos = w.hipsBody().transform().position();
    float fastest = 0;
    ASSERT_TRUE(w.runUntil(
        [&] {
          fastest = std::max(fastest, w.hipsBody().velocity().magnitude());
          return w.rig->state == RagdollState::Pinned;
        },
        5.0));
    EXPECT_NEAR(w.now() - restAt, 3.0, 0.1);
    Vec3 moved = w.hipsBody().transform().position() - restPos;
    moved.y = 0;
    EXPECT_LT(moved.magnitude(), 2.0f);
    EXPECT_LT(fastest, 3.0f);
    w.step();
    EXPECT_FALSE(animatorOf(w).getBool("GetUpBack"));
    EXPECT_FALSE(animatorOf(w).getBool("GetUpFront"));
    EXPECT_EQ(animatorOf(w).speed(), 1.0f);
    EXPECT_FALSE(w.rig->cJoint);
    EXPECT_EQ(w.main->getComponent<engine::ConfigurableJoint>(), nullptr);
    EXPECT_TRUE(thighsCollide(w));
    EXPECT_TRUE(w.allTrackersActive());
    // The ramp runs on to full strength and the character stands.
    w.run(1.5);
    EXPECT_EQ(w.rig->smoothStrength, 1.0f);
    EXPECT_EQ(w.rig->state, RagdollState::Pinned);
    EXPECT_NEAR(w.hipsBody().transform().position().y, 1.0f, 0.15f);
  }
}

// Down for good: with revive off, or killed in the middle of getting up, the body stays limp.
TEST(ActiveRagdoll, WithoutReviveOrDeadMidGetUpItStaysDownAndLimp) {
  for (bool killMidGetUp : {false, true}) {
    SCOPED_TRACE(killMidGetUp ? "dead mid get-up" : "revive off");
    RagdollWorld w;
    ASSERT_TRUE(w.rig);
    if (!killMidGetUp) w.rig->revive = false;
    knockOver(w);
    if (killMidGetUp) {
      ASSERT_TRUE(w.runUntil([&] { return w.rig->smoothStrength > 0.3f; }, 8.0));
      w.rig->state = RagdollState::Dead;
      w.step();
    }
    w.run(8.0);
    EXPECT_NE(w.rig->state, RagdollState::Pinned);
    EXPECT_FALSE(w.rig->revive);
    EXPECT_FALSE(w.rig->isReviving);
    EXPECT_FALSE(w.anyTrackerActive());
    EXPECT_LT(w.rig->smoothStrength, 1.0f);
    EXPECT_TRUE(thighsCollide(w));
    EXPECT_FALSE(animatorOf(w).getBool("GetUpBack") || animatorOf(w).getBool("GetUpFront"));
    EXPECT_LT(w.hipsBody().transform().position().y, 0.4f);
  }
}

TEST(ActiveRagdoll, KnockedOverWhileTheStrengthStillRampsItGoesLimp) {
  // A slow ramp still running when the character is knocked over again (below the default
  // revive speed it outlasts the second of grace after a get-up).
  RagdollWorld w;
  ASSERT_TRUE(w.rig);
  w.rig->reviveSpeed = 0.15f;  // from 0.75 (Pinned) to full strength takes 1.7 s
  knockOver(w);
  ASSERT_TRUE(w.runUntil([&] { return w.rig->state == RagdollState::Pinned; }, 12.0));
  w.run(1.2);
  ASSERT_EQ(w.rig->state, RagdollState::Pinned);
  ASSERT_TRUE(w.rig->smoothActivate) << w.rig->smoothStrength;
  w.shove(kPushForward, kSpinForward);
  ASSERT_TRUE(w.runUntil([&] { return w.rig->state == RagdollState::Unpinned; }, 0.5));
  for (int i = 0; i < 30; ++i) {
    w.step();
    EXPECT_FALSE(w.anyTrackerActive()) << "frame " << i;
    if (w.rig->isReviving) break;
  }
}

TEST(ActiveRagdoll, ARegionWithoutTuningGetsItsOwnSharedRecord) {
  RagdollWorld w;
  ASSERT_TRUE(w.rig);
  w.rig->armsTuning = nullptr;  // before the first update builds the bones
  w.step(3);
  ASSERT_TRUE(w.rig->armsTuning);
  for (size_t i : {3u, 4u, 6u, 7u}) {
    ASSERT_TRUE(w.bone(i).boneTracker);
    EXPECT_EQ(w.bone(i).boneTracker->tuning, w.rig->armsTuning) << i;
  }
  EXPECT_EQ(w.rig->armsTuning->tensor, ZovRagdoll::RagdollBone::kBoneTensor);
  // One write reaches the whole region, and only it; SetLocal keeps the hips in world mode.
  w.bone(3).tuning->multiply = 0.4f;
  EXPECT_EQ(w.bone(7).boneTracker->tuning->multiply, 0.4f);
  EXPECT_EQ(w.bone(9).boneTracker->tuning->multiply, 1.0f);
  w.rig->SetLocal(true);
  EXPECT_FALSE(w.bone(0).tuning->local);
  EXPECT_TRUE(w.bone(5).tuning->local);
}

}  // namespace

namespace {

// The right controller's key in tracking space (the rig root's frame), left hand at rest.
void rightHandKey(RagdollWorld& w, double t, const Vec3& worldPos, float grip) {
  const Vec3 p = w.player->transform().inverseTransformPoint(worldPos);
  w.device->timeline().addKey(t, [&](engine::TimelineFrame& f) {
    f.xr.head = {{0, 1.7f, 0}, engine::Quat::identity()};
    f.xr.hands[0].pose = {{-0.25f, 1.1f, 0.2f}, engine::Quat::identity()};
    f.xr.hands[1].pose = {p, engine::Quat::identity()};
    f.xr.hands[1].grip = grip;
  });
}

TEST(ActiveRagdoll, HeldByThePlayersHandWhileLyingItNeverGetsUp) {
  RagdollWorld w({0.6f, 0, -1.4f});
  ASSERT_TRUE(w.rig && w.player);
  rightHandKey(w, 0, w.player->transform().transformPoint({0.25f, 1.1f, 0.2f}), 0);
  w.rig->revive = false;  // it stays down while the hand reaches it
  knockOver(w);
  ASSERT_TRUE(w.runUntil([&] { return w.hipsBody().velocity().magnitude() < 0.05f; }, 6.0));
  // Reach for the chest (the hand stops on its surface), open; then squeeze.
  ZovRagdoll::RagdollBone& chest = w.bone(1);
  const Vec3 at = chest.physical->position();
  rightHandKey(w, w.now(), w.player->transform().transformPoint({0.25f, 1.1f, 0.2f}), 0);
  rightHandKey(w, w.now() + 0.6, at, 0);
  rightHandKey(w, w.now() + 0.8, at, 0);
  rightHandKey(w, w.now() + 0.85, at, 1);
  ASSERT_TRUE(w.runUntil([&] { return w.rig->isGrabbed; }, 1.5)) << "hand never held a bone";
  w.rig->revive = true;
  w.run(6.0);
  EXPECT_TRUE(w.rig->isGrabbed);
  EXPECT_EQ(w.rig->state, RagdollState::Unpinned);
  EXPECT_FALSE(w.rig->isReviving);
  EXPECT_FALSE(w.anyTrackerActive());
  // Let go: now it gets up.
  rightHandKey(w, w.now(), w.player->transform().transformPoint({0.25f, 1.1f, 0.2f}), 0);
  EXPECT_TRUE(w.runUntil([&] { return w.rig->state == RagdollState::Pinned; }, 8.0));
}

}  // namespace

namespace {

TEST(ActiveRagdoll, WithoutThePhysicalAnimatorNoBoneIsTrackedAndNothingUnpins) {
  RagdollWorld w;
  ASSERT_TRUE(w.rig);
  w.world.scene().destroyImmediate(w.rig->physical->gameObject().getComponent<engine::Animator>());
  w.step();
  int lines = 0;
  for (const auto& e : w.world.log().entries()) lines += e.text == "Animated not set!";
  EXPECT_EQ(lines, 15);
  ASSERT_EQ(w.rig->ragdollBones.size(), 15u);
  for (auto& b : w.rig->ragdollBones) {
    EXPECT_FALSE(b.boneTracker);
    EXPECT_FALSE(b.zovGrab);
  }
  w.run(3.0);  // the body collapses, untracked
  EXPECT_EQ(w.rig->state, RagdollState::Pinned);
}

}  // namespace

// Joint limits off and on again: every jointed bone's angular axes switch between Free and
// Limited, and a limp forearm wrenched about its elbow only swings far with the limits off.
TEST(ActiveRagdoll, SetActiveLimitsFreesAndRestoresTheJointLimits) {
  using M = engine::ConfigurableJointMotion;
  for (bool limits : {false, true}) {
    SCOPED_TRACE(limits ? "limited" : "free");
    RagdollWorld w({0, 0, 0}, false);
    ASSERT_TRUE(w.rig);
    w.step();
    w.rig->state = RagdollState::Dead;
    w.rig->SetRagdollActive(false);
    w.rig->SetActiveLimits(false);
    w.rig->SetActiveLimits(limits);
    int jointed = 0;
    for (auto& b : w.rig->ragdollBones) {
      auto* j = b.physical->gameObject().getComponent<engine::ConfigurableJoint>();
      if (!j) continue;
      ++jointed;
      const M want = limits ? M::Limited : M::Free;
      EXPECT_EQ(j->angularXMotion, want);
      EXPECT_EQ(j->angularYMotion, want);
      EXPECT_EQ(j->angularZMotion, want);
    }
    EXPECT_GE(jointed, 14);  // every bone but the hips hangs on a joint
    float widest = 0;  // degrees between the right upper and lower arm
    for (int i = 0; i < 45; ++i) {
      w.bone(4).rb->addTorque({0, 0, 200}, engine::ForceMode::VelocityChange);
      w.step();
      widest = std::max(widest, engine::Quat::angle(w.bone(3).physical->rotation(), w.bone(4).physical->rotation()));
    }
    if (limits) EXPECT_LT(widest, 20.0f);
    else EXPECT_GT(widest, 45.0f);
  }
}
