// Feet: turned to the ground found by the rays (flat and sloped), placed at the locomotion
// ball's height, pulled back when the hips sink towards it, pinned to seat targets when both
// are set; and the simple driver that copies two hand poses onto the foot goals.
#include "tests/player/body/BodyFixture.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "player/FootIKController.h"
#include "player/PlayerController.h"
#include "player/VRFootIK.h"

#include <gtest/gtest.h>

using namespace bodytest;
using engine::IKGoal;
using engine::Transform;

namespace {

constexpr float kFootOffset = -0.33f;  // the template's: ankle height above the ball's centre
constexpr IKGoal kFeet[2] = {IKGoal::LeftFoot, IKGoal::RightFoot};

// The avatar at the origin with VRFootIK, a ground box of the given slope (degrees about x)
// under it and a stand-in player whose ball sits at ballY (kinematic, touching nothing).
struct FootWorld : AvatarWorld {
  VRFootIK* feet = nullptr;
  GoalProbe* probe = nullptr;
  Transform* direction = nullptr;
  engine::Rigidbody* ball = nullptr;

  FootWorld(float slope, float ballY) {
    engine::GameObject& ground = world.scene().createObject("Ground");
    ground.transform().setPositionAndRotation({0, -0.05f, 0}, Quat::euler(slope, 0, 0));
    ground.addComponent<engine::BoxCollider>().setSize({4, 0.1f, 4});

    engine::GameObject& player = world.scene().createObject("Player");
    player.setTag("Player");
    engine::GameObject& b = world.scene().createObject("Ball", &player.transform());
    b.transform().setPosition({0, ballY, 3});  // off to the side: the rays never meet it
    b.setLayer(3);
    ball = &b.addComponent<engine::Rigidbody>();
    ball->setIsKinematic(true);
    PlayerController& pc = player.addComponent<PlayerController>();
    pc.setEnabled(false);  // only its ball is read
    pc.locomotionSpinner = ball;

    direction = &object("Direction", {0, 1.7f, 0}, Quat::euler(0, 30, 0));
    feet = &avatar->addComponent<VRFootIK>();
    feet->direction = direction;
    feet->footOffset = {0.3f, kFootOffset, -0.2f};  // only y counts
    feet->layerMask = ~(1 << 3);
    probe = &avatar->addComponent<GoalProbe>();
  }
  float footHeight() const { return ball->transform().position().y + kFootOffset; }
};

}  // namespace

TEST(FootIK, FeetStandAtTheBallHeightTurnedToTheGroundNormal) {
  for (const float slope : {0.0f, 15.0f, -25.0f}) {
    SCOPED_TRACE(testing::Message() << "slope " << slope);
    FootWorld w(slope, 0.4f);
    w.frame(2);
    const Vec3 normal = Quat::euler(slope, 0, 0) * Vec3::up();
    const Vec3 forward = w.avatar->transform().forward();
    for (const IKGoal g : kFeet) {
      const GoalProbe::Goal& goal = w.probe->goal(g);
      EXPECT_NEAR(goal.position.y, w.footHeight(), 1e-4f) << "at the ball, not at the ray hit";
      EXPECT_EQ(goal.positionWeight, 1);
      EXPECT_EQ(goal.rotationWeight, 1);
      const Vec3 up = goal.rotation * Vec3::up();
      const Vec3 along = goal.rotation * Vec3::forward();
      EXPECT_GT(engine::dot(up, normal), 0.9999f);
      EXPECT_NEAR(engine::dot(along, normal), 0, 1e-4f) << "forward lies in the ground plane";
      EXPECT_GT(engine::dot(along, forward), 0.9f) << "and points the avatar's way";
      // The solved leg puts the foot bone on its goal.
      const Transform* bone = w.animator->boneTransform(g == IKGoal::LeftFoot ? engine::HumanBone::LeftFoot
                                                                             : engine::HumanBone::RightFoot);
      ASSERT_NE(bone, nullptr);
      EXPECT_LT((bone->position() - goal.position).magnitude(), 0.005f);
      EXPECT_GT(engine::dot(bone->up(), normal), 0.9999f);
    }
  }
}

TEST(FootIK, WithoutGroundUnderTheRaysTheRotationIsLeftToTheAnimation) {
  FootWorld w(0, 0.4f);
  w.avatar->transform().setPosition({0, 1.5f, 0});  // rays of 1 m from 1 m above the feet miss
  w.frame(2);
  for (const IKGoal g : kFeet) {
    EXPECT_EQ(w.probe->goal(g).rotationWeight, 0);
    EXPECT_EQ(w.probe->goal(g).positionWeight, 1);
  }
}

TEST(FootIK, SinkingHipsPullTheFeetBackAlongTheFacing) {
  // c: hips above the feet's height b. k = clamp(0.15 - clamp(c, 0, 1), 0, 1), 10 k m back.
  const struct {
    float c, pull;
  } cases[] = {{0.6f, 0}, {0.15f, 0}, {0.05f, 1.0f}, {0.0f, 1.5f}, {-0.3f, 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "c " << c.c);
    // Reference feet without pull-back, then the same pose with the ball raised.
    FootWorld w(0, 0.4f);
    w.frame(2);
    const float hips = w.probe->hipsHeight;
    const Vec3 plain[2] = {w.probe->goal(kFeet[0]).position, w.probe->goal(kFeet[1]).position};
    w.ball->transform().setPosition({0, hips - c.c - kFootOffset, 3});
    w.frame();
    ASSERT_NEAR(w.probe->hipsHeight, hips, 1e-4f) << "the pose under the feet did not change";
    const Vec3 back = w.direction->forward() * -c.pull;
    for (int i = 0; i < 2; ++i) {
      const Vec3 p = w.probe->goal(kFeet[i]).position;
      EXPECT_NEAR(p.x, plain[i].x + back.x, 2e-3f);
      EXPECT_NEAR(p.z, plain[i].z + back.z, 2e-3f);
      EXPECT_NEAR(p.y, hips - c.c, 1e-4f);
    }
  }
}

TEST(FootIK, SeatTargetsPinTheFeetOnlyWhenBothAreSet) {
  FootWorld w(0, 0.4f);
  Transform& left = w.object("LeftPedal", {-0.2f, 0.3f, 0.5f}, Quat::euler(-40, 0, 0));
  Transform& right = w.object("RightPedal", {0.2f, 0.3f, 0.5f}, Quat::euler(-35, 5, 0));
  w.feet->leftFootPosWeight = 0.8f;
  w.feet->rightFootRotWeight = 0.6f;
  w.feet->leftFottIK = &left;
  w.feet->rightFottIK = &right;
  w.frame(2);
  const struct {
    IKGoal goal;
    const Transform* seat;
    float pos, rot;
  } seated[] = {{IKGoal::LeftFoot, &left, 0.8f, 1}, {IKGoal::RightFoot, &right, 1, 0.6f}};
  for (const auto& s : seated) {
    const GoalProbe::Goal& g = w.probe->goal(s.goal);
    EXPECT_TRUE(near(g.position, s.seat->position()));
    EXPECT_TRUE(sameRotation(g.rotation, s.seat->rotation()));
    EXPECT_FLOAT_EQ(g.positionWeight, s.pos);
    EXPECT_FLOAT_EQ(g.rotationWeight, s.rot);
  }
  // Only one seat target: the feet stand on the ground as usual.
  w.feet->leftFottIK.reset();
  w.frame();
  for (const IKGoal g : kFeet) {
    EXPECT_NEAR(w.probe->goal(g).position.y, w.footHeight(), 1e-4f);
    EXPECT_GT(engine::dot(w.probe->goal(g).rotation * Vec3::up(), Vec3::up()), 0.9999f);
  }
}

TEST(FootIKController, EachFootTakesItsHandsLocalPoseThroughItsOwnTargetsParent) {
  AvatarWorld w;
  // The two targets hang from different parents, so a foot carried through the other foot's
  // parent lands in the wrong place.
  Transform& leftParent = w.object("LeftParent", {-0.5f, 0.2f, 1}, Quat::euler(0, 90, 0));
  Transform& rightParent = w.object("RightParent", {0.7f, 0.1f, -1}, Quat::euler(10, -45, 0));
  Transform& leftIK = w.object("LeftIK", {}, Quat::identity(), &leftParent);
  Transform& rightIK = w.object("RightIK", {}, Quat::identity(), &rightParent);
  Transform& leftHand = w.object("LeftHand", {0.1f, -0.2f, 0.3f}, Quat::euler(0, 0, 20));
  Transform& rightHand = w.object("RightHand", {-0.1f, -0.25f, 0.2f}, Quat::euler(15, 0, 0));
  FootIKController& c = w.avatar->addComponent<FootIKController>();
  c.offset = {0, 0.05f, 0};
  c.leftIK = &leftIK;
  c.rightIK = &rightIK;
  c.leftHand = &leftHand;
  c.rightHand = &rightHand;
  GoalProbe& probe = w.avatar->addComponent<GoalProbe>();
  w.frame(2);
  const struct {
    IKGoal goal;
    Transform *ik, *parent, *hand;
  } feet[] = {{IKGoal::LeftFoot, &leftIK, &leftParent, &leftHand}, {IKGoal::RightFoot, &rightIK, &rightParent, &rightHand}};
  for (const auto& f : feet) {
    SCOPED_TRACE(f.ik->gameObject().name());
    const Vec3 expected = f.parent->transformPoint(f.hand->localPosition()) + c.offset;
    EXPECT_TRUE(near(f.ik->position(), expected));
    EXPECT_TRUE(sameRotation(f.ik->rotation(), f.parent->rotation() * f.hand->localRotation()));
    const GoalProbe::Goal& g = probe.goal(f.goal);
    EXPECT_TRUE(near(g.position, f.ik->position()));
    EXPECT_TRUE(sameRotation(g.rotation, f.ik->rotation()));
    EXPECT_EQ(g.positionWeight, 1);
    EXPECT_EQ(g.rotationWeight, 1);
  }
}
