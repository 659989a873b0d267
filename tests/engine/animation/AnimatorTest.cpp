/*
 * Runs humanoid characters frame by frame in a real world and checks the outcome on their bone
 * transforms and on the animator's playback state. Most tests use Fixture, which spawns a finished
 * character, and then change parameters or add a small component that acts in the IK pass. In each
 * frame components update first, then the pose is made and the IK pass may set goals, and then the
 * after-animation callback runs, so what a test reads after a frame is the final pose. Other tests
 * build a world by hand to see what happens without a controller, without the animation system, or
 * when a model is built from its fields. The last ones check which state each controller layer
 * reaches for given parameters.
 */
#include "content/HumanoidAssets.h"
#include "content/HumanoidDemoWalker.h"
#include "content/HumanoidModel.h"
#include "content/HumanoidSkeleton.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/runtime/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 90.0f;

// The fixed step is set to the same length as the frame, so n frames advance the animation by n/90
// s. The world owns the root and its animator; the pointers here only refer to them.
struct Fixture {
  World world;
  GameObject* root = nullptr;
  Animator* animator = nullptr;
  explicit Fixture(float height = 1.8f) {
    world.time().setFixedDeltaTime(kDt);
    root = &spawnAnimatedHumanoid(world, height, "Body");
    animator = root->getComponent<Animator>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kDt);
  }
};

// Records the order of the frame's callbacks; optionally sets a goal in the IK pass.
class Probe final : public Component {
  ZOV_COMPONENT(Probe)
 public:
  // Must be set before the first frame, because the callbacks use it without a check. The vector
  // belongs to the test.
  std::vector<std::string>* log = nullptr;
  bool setGoal = false;
  Vec3 goal{};
  float weight = 1;
  Vec3 handAtIKPass{};
  void onUpdate() override { log->push_back("update"); }
  void onIKPass(int layer) override {
    log->push_back("ik" + std::to_string(layer));
    Animator* a = gameObject().getComponent<Animator>();
    // Read before any goal is set, so it holds the hand as animated even in frames where IK then
    // moves it. The tests use it as the reference for what IK changed.
    handAtIKPass = a->getIKPosition(IKGoal::RightHand);
    if (setGoal) {
      a->setIKPosition(IKGoal::RightHand, goal);
      a->setIKPositionWeight(IKGoal::RightHand, weight);
      // The hint lies to the right of the goal, below it and behind it, to give the elbow a
      // definite side to bend to. For the goal (0.35, 1.3, 0.35) it is (0.65, 0.8, 0.05).
      a->setIKHintPosition(IKHint::RightElbow, goal + Vec3{0.3f, -0.5f, -0.3f});
      a->setIKHintPositionWeight(IKHint::RightElbow, 1);
    }
  }
  void onAfterAnimation() override { log->push_back("after"); }
};

// Positions are stored as fractions of body height, so the table doesn't depend on the 1.8 m used
// here: a head at 0.88 stands at 1.584 m.
struct BoneCase {
  HumanBone bone;
  const char* name;
  Vec3 restFraction;  // world rest position / height
};

}  // namespace

TEST(Humanoid, BoneLookupFindsEveryBoneByHumanoidId) {
  Fixture f;
  ASSERT_TRUE(f.animator->isHuman());
  const BoneCase cases[] = {
      {HumanBone::Hips, "Hips", {0, 0.56f, 0}},
      {HumanBone::Head, "Head", {0, 0.88f, 0}},
      {HumanBone::LeftUpperLeg, "LeftUpperLeg", {-0.055f, 0.53f, 0}},
      {HumanBone::RightLowerLeg, "RightLowerLeg", {0.055f, 0.285f, 0}},
      {HumanBone::LeftFoot, "LeftFoot", {-0.055f, 0.039f, 0}},
      {HumanBone::RightToes, "RightToes", {0.055f, 0.012f, 0.085f}},
      {HumanBone::LeftUpperArm, "LeftUpperArm", {-0.11f, 0.80f, -0.005f}},
      {HumanBone::RightLowerArm, "RightLowerArm", {0.27f, 0.80f, -0.005f}},
      {HumanBone::RightHand, "RightHand", {0.41f, 0.80f, -0.005f}},
      {HumanBone::LeftEye, "LeftEye", {-0.018f, 0.935f, 0.05f}},
  };
  // The animator's pose moves bones; compare against a fresh, unanimated skeleton.
  for (const BoneCase& c : cases) {
    Transform* t = f.animator->boneTransform(c.bone);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->gameObject().name(), c.name);
    const Vec3 p = humanoidRestPosition(makeHumanoidSkeleton(1.8f), c.bone) / 1.8f;
    EXPECT_NEAR(p.x, c.restFraction.x, 0.002f) << c.name;
    EXPECT_NEAR(p.y, c.restFraction.y, 0.002f) << c.name;
    EXPECT_NEAR(p.z, c.restFraction.z, 0.002f) << c.name;
  }
  // Goes over the whole enum: no bone may be missing, and each one that has a humanoid parent must
  // hang directly below that parent's transform, with no object in between.
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBone b = static_cast<HumanBone>(i);
    Transform* t = f.animator->boneTransform(b);
    ASSERT_NE(t, nullptr) << humanBoneName(b);
    if (auto p = humanBoneParent(b)) {
      EXPECT_EQ(t->parent(), f.animator->boneTransform(*p)) << humanBoneName(b);
    }
  }
  // Finger chains: proximal, its first child, that one's first child.
  Transform* index = f.animator->boneTransform(HumanBone::RightIndexProximal);
  // Fatal, as the next lines go down through child(0).
  ASSERT_EQ(index->childCount(), 1);
  EXPECT_EQ(index->child(0), f.animator->boneTransform(HumanBone::RightIndexIntermediate));
  EXPECT_EQ(index->child(0)->child(0), f.animator->boneTransform(HumanBone::RightIndexDistal));
}

TEST(Humanoid, FingerCurlAxisIsLocalX) {
  // A positive turn about a phalanx's local x closes the finger towards the palm (down in the T).
  for (HumanBone b : {HumanBone::RightIndexProximal, HumanBone::LeftIndexProximal}) {
    // A new character for each hand, and no frame is run, so the animator can't overwrite the turn
    // made by hand.
    Fixture f;
    Transform* prox = f.animator->boneTransform(b);
    Transform* tip = prox->child(0)->child(0);
    const float before = tip->position().y;
    // Multiplying on the right makes the turn about the bone's own x axis; on the left it would be
    // about the parent's.
    prox->setLocalRotation(prox->localRotation() * Quat::angleAxis(60, Vec3::right()));
    EXPECT_LT(tip->position().y, before - 0.01f) << humanBoneName(b);
  }
}

TEST(Humanoid, AvatarsGiveTheBodyTheirHeight) {
  Fixture f;
  f.animator->setSpeed(0);
  // The same body takes the three avatars in turn, so setAvatar has to resize bones that already
  // exist. No frame runs in between: the new height must be there as soon as the call returns,
  // e.g. 0.88 * 1.7 = 1.496 m for the head.
  for (float h : {1.55f, 1.7f, 1.9f}) {
    ASSERT_TRUE(f.animator->setAvatar(std::string_view(humanoidAvatarName(h))));
    EXPECT_NEAR(f.animator->boneTransform(HumanBone::Head)->position().y, 0.88f * h, 0.01f) << h;
  }
}

TEST(Animator, FrameOrderIsUpdateThenIKPassThenAfterAnimation) {
  Fixture f;
  std::vector<std::string> log;
  Probe& p = f.root->addComponent<Probe>();
  p.log = &log;
  f.frames(2);
  // The controller has several layers, but only layer 0 gets an IK pass here. The second frame
  // shows that the order repeats and nothing runs twice.
  const std::vector<std::string> expected = {"update", "ik0", "after", "update", "ik0", "after"};
  EXPECT_EQ(log, expected);
}

TEST(Animator, IKPassSeesTheAnimatedPoseAndGoalsMoveTheHand) {
  Fixture f;
  std::vector<std::string> log;
  Probe& p = f.root->addComponent<Probe>();
  p.log = &log;
  // In the T pose the hand is at about 0.80 * 1.8 = 1.44 m; the limit below is 0.805 * 1.8 - 0.3,
  // or about 1.15 m.
  f.frames(3);
  // The idle clip lowers the arms: at the IK pass the hand is already far below the T.
  EXPECT_LT(p.handAtIKPass.y, 0.805f * 1.8f - 0.3f);
  Transform* hand = f.animator->boneTransform(HumanBone::RightHand);
  EXPECT_NEAR(distance(hand->position(), p.handAtIKPass), 0.0f, 1e-4f);  // weight 0: animation kept

  p.setGoal = true;
  p.goal = {0.35f, 1.3f, 0.35f};
  // One frame is enough: a goal set in the IK pass takes effect in that same frame.
  f.frames(1);
  EXPECT_NEAR(distance(hand->position(), p.goal), 0.0f, 1e-3f);
  // The elbow went the hint's way (out, down and back from the goal).
  const Vec3 elbow = f.animator->boneTransform(HumanBone::RightLowerArm)->position();
  EXPECT_GT(elbow.x, 0.3f);

  p.weight = 0.5f;
  f.frames(1);
  // Taken from the frame just run, since the idle clip keeps moving the hand. At weight 0.5 the
  // hand must end halfway between this point and the goal.
  const Vec3 animated = p.handAtIKPass;
  EXPECT_NEAR(distance(hand->position(), lerp(animated, p.goal, 0.5f)), 0.0f, 1e-3f);

  p.setGoal = false;  // weights reset: no goal this frame means no IK
  f.frames(1);
  EXPECT_NEAR(distance(hand->position(), p.handAtIKPass), 0.0f, 1e-4f);
}

TEST(Animator, UnreachableGoalStretchesTheArmWithoutNaN) {
  Fixture f;
  std::vector<std::string> log;
  Probe& p = f.root->addComponent<Probe>();
  p.log = &log;
  p.setGoal = true;
  // Metres out of reach for a 1.8 m body. The arm should then point straight at the goal: a cosine
  // above 0.999 allows about 2.6 degrees.
  p.goal = {3, 5, 4};
  f.frames(2);
  Transform* shoulder = f.animator->boneTransform(HumanBone::RightUpperArm);
  Transform* hand = f.animator->boneTransform(HumanBone::RightHand);
  ASSERT_TRUE(hand->position().isFinite());
  EXPECT_GT(dot((hand->position() - shoulder->position()).normalized(), (p.goal - shoulder->position()).normalized()),
            0.999f);
}

TEST(Animator, ManualAdvanceIsSkippedByTheSystemAndPosedByUpdate) {
  Fixture f;
  std::vector<std::string> log;
  Probe& p = f.root->addComponent<Probe>();
  p.log = &log;
  // From here on world frames leave this animator alone: its time stays at 0 and no IK pass is
  // run. A call to update does both at once, advancing the clip by 0.3 s / 3 s = 0.1 and running
  // one IK pass.
  f.animator->setManualAdvance(true);
  f.frames(5);
  EXPECT_EQ(f.animator->playback().normalizedTime(0), 0.0f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ik0"), 0);
  f.animator->update(0.3f);
  EXPECT_NEAR(f.animator->playback().normalizedTime(0), 0.1f, 1e-5f);  // Idle is 3 s long
  EXPECT_EQ(std::count(log.begin(), log.end(), "ik0"), 1);
}

TEST(Animator, SpeedScalesPlaybackAndParametersDriveTheWalk) {
  Fixture f;
  f.animator->setFloat("Speed", 1.4f);
  // A third of a second for the change from idle to walking to finish.
  f.frames(30);
  EXPECT_EQ(f.animator->playback().currentState(0), f.animator->controller()->stateIndex(0, "Locomotion"));
  Transform* foot = f.animator->boneTransform(HumanBone::LeftFoot);
  float minZ = 1e9f, maxZ = -1e9f;
  // 100 frames are 1.11 s, slightly more than the 1.08 s walk cycle used below, so the foot's full
  // range from back to front is seen.
  for (int i = 0; i < 100; ++i) {
    f.frames(1);
    const Vec3 p = foot->position();
    ASSERT_TRUE(p.isFinite());
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  EXPECT_GT(maxZ - minZ, 0.3f);  // the foot swings through a stride
  const float t0 = f.animator->playback().normalizedTime(0);
  f.animator->setSpeed(2);
  f.frames(9);
  // 9 frames are 0.1 s. At speed 2 that is 0.2 s of clip, or 0.2 / 1.08 = 0.185 of a cycle.
  EXPECT_NEAR(f.animator->playback().normalizedTime(0) - t0, 2.0f * 0.1f / 1.08f, 0.01f);
}

// This world has neither a controller nor an animation system. Bone lookup has to work all the
// same, and a frame must leave the rotation exactly as it was, with no IK pass.
TEST(Animator, WithoutControllerOnlyLooksBonesUp) {
  World world;
  GameObject& root = world.scene().createObject("Physical");
  buildHumanoidBones(world.scene(), makeHumanoidSkeleton(1.8f), root.transform());
  Animator& a = root.addComponent<Animator>();
  std::vector<std::string> log;
  Probe& p = root.addComponent<Probe>();
  p.log = &log;
  const Quat before = a.boneTransform(HumanBone::LeftUpperArm)->localRotation();
  world.frame(kDt);
  EXPECT_TRUE(a.isHuman());
  EXPECT_EQ(a.boneTransform(HumanBone::LeftUpperArm)->localRotation(), before);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ik0"), 0);
}

TEST(Animator, UnknownControllerLogsAnError) {
  World world;
  // Creates the system first, so the failure below comes from the missing asset and not from a
  // missing system, which is the next test's subject.
  AnimationSystem::of(world);
  GameObject& g = world.scene().createObject("X");
  Animator& a = g.addComponent<Animator>();
  EXPECT_FALSE(a.setController(std::string_view("animation/Missing.controller.json")));
  EXPECT_EQ(world.log().errorCount(), 1u);
  EXPECT_FALSE(a.setController(std::string_view("NotAnAsset")));
}

// Nothing creates the animation system here. setController must fail both times but log only once,
// and must not add the system to the world as a side effect.
TEST(Animator, AWorldWithoutTheSystemIsReportedOnceAndNotGrown) {
  World world;
  GameObject& g = world.scene().createObject("X");
  Animator& a = g.addComponent<Animator>();
  EXPECT_FALSE(a.setController(std::string_view(kHumanoidController)));
  EXPECT_FALSE(a.setController(std::string_view(kHumanoidController)));
  EXPECT_EQ(world.log().errorCount(), 1u);
  EXPECT_EQ(world.system<AnimationSystem>(), nullptr);
}

namespace {
// Sets its look-at target again in each IK pass. The point lies far out along +x while the body
// faces +z, so the head needs a large turn to reach it.
class Looker final : public Component {
  ZOV_COMPONENT(Looker)
 public:
  void onIKPass(int) override {
    Animator* a = gameObject().getComponent<Animator>();
    a->setLookAtPosition({5, 1.6f, 0});
    a->setLookAtWeight(1, 0, 1, 0, 0);
  }
};
}  // namespace

TEST(Animator, LookAtTurnsTheHead) {
  Fixture f;
  f.root->addComponent<Looker>();
  f.frames(2);
  Transform* head = f.animator->boneTransform(HumanBone::Head);
  // The head's forward axis is compared with the direction from the head itself to the point, not
  // from the root, because the head stands well above the root.
  const Vec3 fwd = head->rotation() * Vec3::forward();
  EXPECT_LT(angle(fwd, (Vec3{5, 1.6f, 0} - head->position()).normalized()), 1.0f);
}

TEST(HumanoidModel, BuildsFromFieldsAndTheDemoWalksAndReaches) {
  World world;
  AnimationSystem::of(world);
  GameObject& g = world.scene().createObject("Walker");
  {
    Scene::BuildScope scope(world.scene());  // as a loader does: fields first, then onCreate
    HumanoidModel& m = g.addComponent<HumanoidModel>();
    // Has to be set while the scope is open. When it closes the components are created, and the
    // skeleton is built with whatever height the field then holds.
    m.height = 1.7f;
    g.addComponent<HumanoidDemoWalker>();
  }
  // The test never adds an Animator itself; it must have appeared when the scope closed.
  Animator* a = g.getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->isHuman());
  EXPECT_TRUE(a->controller());
  EXPECT_NEAR(a->boneTransform(HumanBone::Head)->position().y, 0.88f * 1.7f, 0.01f);
  auto* walker = g.getComponent<HumanoidDemoWalker>();
  float closest = 1e9f;
  // Three seconds of walking. The reach isn't held at full weight all the time, so the smallest
  // distance seen counts, and not the one in the last frame.
  for (int i = 0; i < 90 * 3; ++i) {
    world.frame(kDt);
    const Vec3 hand = a->boneTransform(HumanBone::RightHand)->position();
    ASSERT_TRUE(hand.isFinite());
    closest = std::min(closest, distance(hand, walker->reachTarget()));
  }
  EXPECT_LT(closest, 0.01f);                          // at full weight the hand is on the target
  EXPECT_GT(distance(g.transform().position(), {0, 0, 0}), 1.0f);  // it walked
  EXPECT_EQ(a->playback().currentState(0), a->controller()->stateIndex(0, "Locomotion"));
}

namespace {

// One row: the parameters to set, and the state expected in layers 0, 1 and 2 (base, upper and
// reactions). "Empty" is the state of a layer that adds nothing.
struct ControllerCase {
  const char* name;
  std::vector<std::pair<const char*, float>> floats;
  std::vector<const char*> bools;  // set true (bools and triggers)
  const char* base;
  const char* upper;
  const char* reactions;
};

}  // namespace

TEST(HumanoidController, ParametersTheGameUsesReachTheirStates) {
  const ControllerCase cases[] = {
      {"idle", {}, {}, "Idle", "Empty", "Empty"},
      {"rolling sphere forward", {{"DirY", 1}}, {"IsMoving"}, "Move", "Empty", "Empty"},
      {"walking by speed", {{"Speed", 1.4f}}, {}, "Locomotion", "Empty", "Empty"},
      {"boxing while walking", {{"Speed", 1.4f}}, {"Boxing"}, "Locomotion", "Boxing", "Empty"},
      {"aiming a pistol", {}, {"Aiming", "AimPistol"}, "Idle", "AimPistol", "Empty"},
      {"aiming a rifle", {}, {"Aiming"}, "Idle", "AimRifle", "Empty"},
      {"crouching", {}, {"Crouch"}, "Crouch", "Empty", "Empty"},
      {"getting up from the back", {}, {"GetUpBack"}, "GetUpBack", "Empty", "Empty"},
      {"getting up from the front", {}, {"GetUpFront"}, "GetUpFront", "Empty", "Empty"},
      {"hit from the front", {}, {"HitFront"}, "Idle", "Empty", "HitFront"},
      {"a right punch", {}, {"PunchRight"}, "Idle", "PunchRight", "Empty"},
  };
  Fixture f;
  for (const ControllerCase& c : cases) {
    Animator& a = *f.animator;
    // All rows share one character. Setting the same controller again puts parameters and states
    // back to their defaults, so a row can't inherit, say, Boxing from the row before.
    a.setController(a.controller());  // back to the defaults
    for (const auto& [n, v] : c.floats) a.setFloat(n, v);
    for (const char* b : c.bools) {
      a.setBool(b, true);
      // The table doesn't say whether a name is a bool or a trigger, so both setters are called
      // for each.
      a.setTrigger(b);
    }
    f.frames(30);  // past the cross-fades (0.33 s), not past a punch or a hit
    const AnimatorController& ctl = *a.controller();
    const char* want[3] = {c.base, c.upper, c.reactions};
    // Playback gives only a state index for each layer; the name is looked up in the controller so
    // that the rows stay readable and don't depend on state order.
    for (int layer = 0; layer < 3; ++layer)
      EXPECT_EQ(ctl.layers[static_cast<size_t>(layer)].states[static_cast<size_t>(a.playback().currentState(layer))].name,
                want[layer])
          << c.name << ", layer " << layer;
  }
}

// Both characters walk at the same speed for the same 45 frames, so their walk cycles are in step
// and the legs can be compared directly. The large difference in the right elbow shows that the
// boxing layer really is playing, without which equal legs would prove nothing.
TEST(HumanoidController, UpperBodyLayerLeavesTheLegsToLocomotion) {
  Fixture walking, boxing;
  walking.animator->setFloat("Speed", 1.4f);
  boxing.animator->setFloat("Speed", 1.4f);
  boxing.animator->setBool("Boxing", true);
  walking.frames(45);
  boxing.frames(45);
  // Local rotations, so a bone counts only for its own turn and not for that of the bones above
  // it.
  auto rot = [](Fixture& f, HumanBone b) { return f.animator->boneTransform(b)->localRotation(); };
  EXPECT_LT(Quat::angle(rot(walking, HumanBone::LeftUpperLeg), rot(boxing, HumanBone::LeftUpperLeg)), 0.01f);
  EXPECT_LT(Quat::angle(rot(walking, HumanBone::RightLowerLeg), rot(boxing, HumanBone::RightLowerLeg)), 0.01f);
  EXPECT_GT(Quat::angle(rot(walking, HumanBone::RightLowerArm), rot(boxing, HumanBone::RightLowerArm)), 30.0f);
}
