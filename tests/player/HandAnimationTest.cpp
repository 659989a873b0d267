// Finger poses: controller input to finger targets, fingertip probes against a static box, the
// blend to and from a source pose, and the order against the animator's clips. Hands are the
// procedural stand-alone hand model (fingers along +z, palm down, curling towards -y).
#include "content/HandSkeleton.h"
#include "content/HumanoidAssets.h"
#include "content/HumanoidSkeleton.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "player/AnimatedHand.h"
#include "player/HandAnimation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// A hand-only model below `g`: the right hand (or both) and an animator that maps them.
Animator& addHandModel(GameObject& g, bool both = false) {
  if (both) buildHandBones(g.scene(), HandSide::LeftHand, 1.8f, 0, g.transform());
  buildHandBones(g.scene(), HandSide::RightHand, 1.8f, 0, g.transform());
  Animator& a = g.addComponent<Animator>();
  a.setAvatar(makeHandAvatar("Hand"));
  return a;
}

constexpr float kH = 1.0f / 100.0f;

bool sameQuat(const Quat& a, const Quat& b, float eps = 1e-5f) { return std::fabs(Quat::dot(a, b)) > 1.0f - eps; }

// A world with physics and one right hand model at the origin.
struct HandWorld {
  World world;
  PhysicsWorld* physics = nullptr;
  GameObject* model = nullptr;
  Animator* animator = nullptr;
  FingerTuning tuning;

  HandWorld() {
    world.time().setFixedDeltaTime(kH);
    physics = &world.addSystem<PhysicsWorld>(world);
    model = &world.scene().createObject("Hands");
    animator = &addHandModel(*model);
  }
  GameObject& staticBox(const Vec3& center, const Vec3& size) {
    GameObject& g = world.scene().createObject("Box");
    g.transform().setPosition(center);
    g.addComponent<BoxCollider>().setSize(size);
    return g;
  }
  // One physics step and one frame of the hand, in the order the host runs them.
  void step(AnimatedHand& hand, int n = 1) {
    for (int i = 0; i < n; ++i) {
      hand.UpdateFingerPhysics(physics, kH);
      hand.Update(kH);
    }
  }
};

}  // namespace

TEST(HandAnimation, ControllerInputSetsTheFiveFingerTargets) {
  HandWorld w;
  AnimatedHand hand(w.animator, HandSide::RightHand, &w.tuning, &w.world.log());
  ASSERT_EQ(hand.targetHand.fingers.size(), 5u);
  struct Case {
    const char* name;
    float trigger, grip;
    bool primary;
    float index, middle, ring, little, thumb;
  };
  const Case cases[] = {
      {"nothing", 0, 0, false, 0, 0, 0, 0, 0},
      {"trigger only", 1, 0, false, 60, 15, 6, 0, 0},
      {"grip just below its threshold", 1, 0.19f, false, 60, 15, 6, 60 * 0.19f, 0},
      {"grip exactly at its threshold", 1, 0.2f, false, 60, 12, 12, 12, 0},
      {"full grip, no trigger", 0, 1, false, 0, 60, 60, 60, 0},
      {"primary button bends the thumb", 0.5f, 0.5f, true, 30, 30, 30, 30, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (PhysicsFinger& f : hand.targetHand.fingers) f.active = false;
    hand.UpdateHand(c.trigger, c.grip, c.primary);
    const float want[5] = {c.index, c.middle, c.ring, c.little, c.thumb};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_FLOAT_EQ(hand.targetHand.fingers[i].targetAngle, want[i]) << "finger " << i;
      EXPECT_TRUE(hand.targetHand.fingers[i].active);
    }
  }
}

TEST(HandAnimation, FingersCloseFreelyAndStopWhenTheTipSensesAnObstacle) {
  // Two skeletons whose finger bones use different frames: the hand-only model (bones along
  // local y, closing towards local z) and the humanoid (bones along local z, closing towards
  // -y). Both hands lie palm down, so a table top 3 cm under the fingertips stops them.
  struct Case {
    const char* name;
    Animator& (*build)(GameObject&);
  };
  const Case cases[] = {
      {"hand-only skeleton", [](GameObject& g) -> Animator& { return addHandModel(g); }},
      {"humanoid skeleton",
       [](GameObject& g) -> Animator& {
         const HumanoidSkeleton s = makeHumanoidSkeleton(1.8f);
         buildHumanoidBones(g.scene(), s, g.transform());
         Animator& a = g.addComponent<Animator>();
         a.setAvatar(makeHumanoidAvatar(s, "Humanoid"));
         return a;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Free: every finger with a 60 degree target settles there (the PD is well damped).
    HandWorld free;
    GameObject& g1 = free.world.scene().createObject("Other");
    AnimatedHand a(&c.build(g1), HandSide::RightHand, &free.tuning, &free.world.log());
    a.UpdateHand(1, 1, false);
    free.step(a, 300);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(a.targetHand.fingers[i].angle, 60.0f, 0.5f) << "finger " << i;

    HandWorld w;
    GameObject& g2 = w.world.scene().createObject("Other");
    g2.transform().setPosition({0, 0, 2});  // away from the fixture's own hand
    AnimatedHand b(&c.build(g2), HandSide::RightHand, &w.tuning, &w.world.log());
    Vec3 mean{};
    float low = 1e9f;
    for (size_t i = 0; i < 4; ++i) {
      const Vec3 p = b.targetHand.fingers[i].tip->position();
      mean = mean + p * 0.25f;
      low = std::fmin(low, p.y);
    }
    const float top = low - 0.03f;
    w.staticBox({mean.x, top - 0.02f, mean.z}, {0.3f, 0.04f, 0.3f});
    b.UpdateHand(1, 1, false);
    w.step(b, 300);
    for (size_t i = 0; i < 4; ++i) {
      const PhysicsFinger& f = b.targetHand.fingers[i];
      SCOPED_TRACE(i);
      EXPECT_GT(f.angle, 2.0f) << "closed some way";
      EXPECT_LT(f.angle, 45.0f) << "stopped by the table";
      EXPECT_TRUE(f.preBlocked || f.blocked);
      EXPECT_LE(f.velocity, 0.0f) << "never keeps closing into the table";
      EXPECT_GT(f.colliderPos.y, top - PhysicsFinger::kProbeRadius - 0.005f) << "tip not pushed into the table";
    }
  }
}

TEST(HandAnimation, ATipInsideAnObstacleOpensAtTheDepenetrationSpeedDownToMinAngle) {
  HandWorld w;
  w.tuning.minAngle = 5;
  AnimatedHand hand(w.animator, HandSide::RightHand, &w.tuning, &w.world.log());
  hand.UpdateHand(1, 1, false);
  w.step(hand, 300);
  PhysicsFinger& index = hand.targetHand.fingers[0];
  ASSERT_NEAR(index.angle, 60.0f, 0.5f);

  // A block appears round every fingertip (and the whole hand), target still 60.
  w.staticBox({0, 0, 0.1f}, {0.4f, 0.4f, 0.4f});
  for (int i = 0; i < 20; ++i) {
    const float before = index.angle;
    w.step(hand);
    ASSERT_TRUE(index.blocked);
    EXPECT_NEAR(before - index.angle, 100.0f * kH, 1e-3f) << "opens at 100 deg/s";
    EXPECT_EQ(index.velocity, 0.0f);
  }
  w.step(hand, 200);
  EXPECT_FLOAT_EQ(index.angle, 5.0f) << "minAngle holds while the tip stays inside";
  // With a zero target and nothing touched the finger still never bends less than minAngle.
  HandWorld open;
  open.tuning.minAngle = 5;
  AnimatedHand h2(open.animator, HandSide::RightHand, &open.tuning, &open.world.log());
  h2.UpdateHand(0, 0, false);
  open.step(h2, 50);
  for (const PhysicsFinger& f : h2.targetHand.fingers) EXPECT_FLOAT_EQ(f.angle, 5.0f);
}

TEST(HandAnimation, BlendReachesTheSourceInSwapTimeAndReturnsAfterClearing) {
  HandWorld w;
  GameObject& posed = w.world.scene().createObject("Posed");
  // A second model, flat; its fingers are bent below to a recognisable pose.
  Animator* posedAnimator = &addHandModel(posed);
  HandRef source(posedAnimator, HandSide::RightHand, nullptr, nullptr);
  ASSERT_EQ(source.fingers.size(), 5u);
  for (PhysicsFinger& f : source.fingers) {
    f.root->setLocalRotation(f.root->localRotation() * Quat::angleAxis(40, Vec3::right()));
    f.mid->setLocalRotation(Quat::angleAxis(50, Vec3::right()));
    f.tip->setLocalRotation(Quat::angleAxis(30, Vec3::right()));
  }
  AnimatedHand hand(w.animator, HandSide::RightHand, &w.tuning, &w.world.log());
  hand.UpdateHand(0, 0, false);
  w.step(hand, 3);
  const Handpose physicsPose = hand.handposePhysics;

  auto expectBones = [&](const Handpose& p, const char* what) {
    for (size_t i = 0; i < 5; ++i) {
      const PhysicsFinger& f = hand.targetHand.fingers[i];
      EXPECT_TRUE(sameQuat(f.root->localRotation(), p.fingers[i].root)) << what << " finger " << i;
      EXPECT_TRUE(sameQuat(f.tip->localRotation(), p.fingers[i].tip)) << what << " finger " << i;
    }
  };

  hand.setSourceHand(&source);
  const Handpose snapshot = AnimatedHand::HandRefToHandPose(source);
  for (int i = 1; i <= 5; ++i) {
    w.step(hand);
    EXPECT_TRUE(hand.handposeAvailable);
    EXPECT_NEAR(hand.sourceHandposeWeight, 0.2f * static_cast<float>(i), 1e-4f);
  }
  EXPECT_FLOAT_EQ(hand.sourceHandposeWeight, 1.0f) << "0.05 s at 0.01 s per frame";
  expectBones(snapshot, "served");
  // A snapshot: the zone's hand moving later does not move the avatar's fingers.
  source.fingers[0].tip->setLocalRotation(Quat::identity());
  w.step(hand);
  expectBones(snapshot, "after the source moved");

  hand.setSourceHand(nullptr);
  w.step(hand, 5);
  EXPECT_FALSE(hand.handposeAvailable);
  EXPECT_NEAR(hand.sourceHandposeWeight, 0.0f, 1e-6f);
  expectBones(physicsPose, "released");

  // A flicker shorter than swapTime: the weight rises and falls proportionally inside [0, 1].
  const bool on[] = {true, true, false, false, false, false};
  const float want[] = {0.2f, 0.4f, 0.2f, 0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < 6; ++i) {
    hand.setSourceHand(on[i] ? &source : nullptr);
    w.step(hand);
    EXPECT_NEAR(hand.sourceHandposeWeight, want[i], 1e-4f) << "frame " << i;
  }
}

TEST(HandAnimation, MissingSourceEntriesKeepThePhysicsPose) {
  // A source without fingers (an animator that maps none), and the all-zero snapshot that
  // stands before any source was taken: neither may write a degenerate rotation.
  HandWorld w;
  GameObject& empty = w.world.scene().createObject("NoBones");
  Animator& bare = empty.addComponent<Animator>();
  HandRef noFingers(&bare, HandSide::RightHand, nullptr, nullptr);
  EXPECT_TRUE(noFingers.isValid);
  EXPECT_EQ(noFingers.fingers.size(), 5u);
  for (const PhysicsFinger& f : noFingers.fingers) EXPECT_FALSE(f.present());

  AnimatedHand hand(w.animator, HandSide::RightHand, &w.tuning, &w.world.log());
  hand.UpdateHand(1, 1, false);
  w.step(hand, 30);
  hand.setSourceHand(&noFingers);
  w.step(hand, 10);
  ASSERT_EQ(hand.sourceHandposeWeight, 1.0f);
  for (size_t i = 0; i < 5; ++i) {
    const PhysicsFinger& f = hand.targetHand.fingers[i];
    EXPECT_TRUE(sameQuat(f.root->localRotation(), hand.handposePhysics.fingers[i].root)) << i;
    if (i < 4) {
      EXPECT_GT(f.angle, 10.0f) << "bent: the physics pose is not the rest pose";
    }
  }

  // Weight 0 returns the first pose bit for bit (slerp would renormalise it); weight 1 the
  // second; zero entries on either side take the other side.
  Handpose a, b;
  a.index().root = {0.1f, 0.2f, 0.3f, 0.93f};  // not quite unit
  b.index().root = Quat::angleAxis(70, Vec3::right());
  b.middle().tip = Quat::angleAxis(20, Vec3::right());
  const Handpose at0 = AnimatedHand::InterpolateHandpose(a, b, 0);
  EXPECT_EQ(at0.index().root, a.index().root);
  EXPECT_EQ(at0.middle().tip, b.middle().tip) << "first pose has nothing there";
  EXPECT_TRUE(at0.ring().root.isZero()) << "nothing on either side stays nothing";
  EXPECT_EQ(AnimatedHand::InterpolateHandpose(a, b, 1).index().root, b.index().root);
  EXPECT_EQ(AnimatedHand::InterpolateHandpose(b, Handpose{}, 0.5f).index().root, b.index().root);
}

TEST(HandAnimation, HandsWithoutAnimatorOrSideHaveNoFingers) {
  World world;
  HandRef none(nullptr, HandSide::LeftHand, nullptr, &world.log());
  EXPECT_FALSE(none.isValid);
  EXPECT_TRUE(none.fingers.empty());
  ASSERT_EQ(world.log().errorCount(), 1u);
  EXPECT_EQ(world.log().entries().back().text, "Animator Invalid");
  GameObject& g = world.scene().createObject("A");
  Animator& a = g.addComponent<Animator>();
  HandRef other(&a, static_cast<HandSide>(2), nullptr, &world.log());
  EXPECT_TRUE(other.isValid);
  EXPECT_TRUE(other.fingers.empty());
  AnimatedHand hand(nullptr, HandSide::RightHand, nullptr, nullptr);
  hand.UpdateHand(1, 1, true);
  hand.UpdateFingerPhysics(nullptr, kH);
  hand.Update(kH);  // loops over no fingers
}

TEST(HandAnimation, BonesAfterAnimationHoldTheComputedPoseNotTheClips) {
  // A humanoid whose idle clip curls the fingers; HandAnimation on the same object. Its
  // fingers' rest rotations are the bones' rotations when it starts (the clip's pose); once
  // the fingers bend with the grip, the bones hold the finger physics pose after every frame,
  // although the clips pose them again each frame.
  World world;
  world.time().setFixedDeltaTime(kH);
  world.addSystem<PhysicsWorld>(world);
  GameObject& avatar = spawnAnimatedHumanoid(world, 1.8f, "Avatar");
  Animator* animator = avatar.getComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  // What the clips alone do to a finger, for comparison.
  world.frame(kH);
  Transform* index = animator->boneTransform(HumanBone::RightIndexIntermediate);
  ASSERT_NE(index, nullptr);
  const Quat clipPose = index->localRotation();

  auto& anim = avatar.addComponent<HandAnimation>();
  world.frame(kH);  // first update: the hands are built
  for (int i = 0; i < 30; ++i) {
    for (HandSide s : {HandSide::LeftHand, HandSide::RightHand}) anim.hand(s).UpdateHand(1, 1, false);
    world.frame(kH);
  }
  ASSERT_GT(anim.rightHand.targetHand.fingers[0].angle, 10.0f);
  const Handpose& applied = anim.rightHand.handposeApplied;
  for (HandSide s : {HandSide::LeftHand, HandSide::RightHand}) {
    AnimatedHand& h = anim.hand(s);
    ASSERT_EQ(h.targetHand.fingers.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      const PhysicsFinger& f = h.targetHand.fingers[i];
      ASSERT_TRUE(f.present());
      EXPECT_TRUE(sameQuat(f.mid->localRotation(), h.handposeApplied.fingers[i].mid)) << i;
      EXPECT_TRUE(sameQuat(f.root->localRotation(), h.handposeApplied.fingers[i].root)) << i;
    }
  }
  EXPECT_TRUE(sameQuat(index->localRotation(), applied.fingers[0].mid));
  EXPECT_FALSE(sameQuat(index->localRotation(), clipPose, 1e-3f)) << "the clip's curl is overridden";
}
