// Physical hands: they chase their controllers, buzz their own controller when held back, and
// snap home when left behind further from the head than the controller is.
#include "player/PhysicalHand.h"

#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using engine::GameObject;
using engine::Quat;
using engine::TimelineFrame;
using engine::Vec3;
using engine::XRHand;
using zovtest::PlayerWorld;

namespace {

// A hand whose tracker is idle, so its PositionError stays what the test writes: the hand's
// rules can then be checked for exact lags.
struct BareHand {
  explicit BareHand(PlayerWorld& w, bool left) {
    GameObject& head = w.scene().createObject("Head");
    head.setTag("MainCamera");
    head.transform().setPosition({0, 1.7f, 0});
    GameObject& rigRoot = w.scene().createObject("Rig");
    input = &rigRoot.addComponent<VRInput>();
    input->leftSource = XRHand::Left;
    input->rightSource = XRHand::Right;
    target = &w.scene().createObject("Target", &rigRoot.transform());
    GameObject& handObject = w.scene().createObject("Hand", &rigRoot.transform());
    tracker = &handObject.addComponent<PositionTracker>();
    tracker->Active = false;
    tracker->TransTarget = &target->transform();
    hand = &handObject.addComponent<PhysicalHand>();
    hand->left = left;
  }
  VRInput* input;
  GameObject* target;
  PositionTracker* tracker;
  PhysicalHand* hand;
};

float angleBetween(const Quat& a, const Quat& b) { return Quat::angle(a, b); }

}  // namespace

TEST(PhysicalHand, LagBeyondFifteenCentimetresPulsesItsOwnControllerEveryStep) {
  struct Case {
    float lag;        // m
    float amplitude;  // expected; negative: no pulse
  };
  const Case cases[] = {{0.0f, -1}, {0.1f, -1}, {0.15f, -1}, {0.2f, 0.1f}, {0.4f, 0.5f}, {0.65f, 1.0f}, {0.9f, 1.5f}};
  for (bool left : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (left ? "left" : "right") << " lag " << c.lag);
      PlayerWorld w;
      BareHand b(w, left);
      b.hand->maxError = 10;  // haptics only
      w.step();
      b.tracker->PositionError = Vec3{0, c.lag * 0.6f, c.lag * 0.8f};
      w.device().clearPulses();
      w.step(3);
      const auto& pulses = w.device().pulses();
      if (c.amplitude < 0) {
        EXPECT_TRUE(pulses.empty());
        continue;
      }
      ASSERT_EQ(pulses.size(), 3u) << "one pulse per physics step";
      for (const engine::HapticPulse& p : pulses) {
        EXPECT_EQ(p.hand, left ? XRHand::Left : XRHand::Right);
        EXPECT_NEAR(p.amplitude, c.amplitude, 1e-5f);
        EXPECT_FLOAT_EQ(p.duration, 0.1f);
      }
    }
  }
}

TEST(PhysicalHand, SnapsOnlyWhenTheControllerIsNearerToTheHead) {
  struct Case {
    const char* what;
    float maxError, lag;
    Vec3 target;
    bool snaps;
  };
  const Vec3 handAt{0, 1.1f, 0.6f};
  const Case cases[] = {
      {"controller pulled back towards the body", 0.15f, 0.3f, {0, 1.1f, 0.3f}, true},
      {"controller further out than the hand (reaching through a wall)", 0.15f, 0.3f, {0, 1.1f, 0.9f}, false},
      {"lag below maxError", 0.5f, 0.3f, {0, 1.1f, 0.3f}, false},
      {"lag exactly maxError", 0.3f, 0.3f, {0, 1.1f, 0.3f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerWorld w;
    BareHand b(w, false);
    b.hand->maxError = c.maxError;
    b.target->transform().setPosition(c.target);
    const Quat handTurn = Quat::euler(0, 0, 40);
    b.hand->transform().setPositionAndRotation(handAt, handTurn);
    w.step();
    b.tracker->PositionError = Vec3{0, 0, c.lag};
    b.tracker->positionPD.resetFlag = false;
    b.tracker->rotationPD.resetFlag = false;
    w.step();
    const Vec3 p = b.hand->transform().position();
    if (c.snaps) {
      EXPECT_EQ(p, c.target);
      EXPECT_LT(angleBetween(b.hand->transform().rotation(), handTurn), 1e-3f) << "the snap keeps the rotation";
      EXPECT_TRUE(b.tracker->positionPD.resetFlag);
      EXPECT_TRUE(b.tracker->rotationPD.resetFlag);
    } else {
      EXPECT_EQ(p, handAt);
      EXPECT_FALSE(b.tracker->positionPD.resetFlag);
    }
  }
}

TEST(PhysicalHand, EachHandFollowsItsControllerThroughAPathAndSettles) {
  PlayerWorld w;
  ASSERT_NE(w.spawnRig(), nullptr);
  // Both controllers trace a loop with turns at about 0.6 m/s, then hold still.
  w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
  w.timeline().addKey(0.5, [](TimelineFrame& f) {
    f.xr.hands[0].pose = {{-0.4f, 1.3f, 0.45f}, Quat::euler(30, 0, 0)};
    f.xr.hands[1].pose = {{0.4f, 0.95f, 0.45f}, Quat::euler(0, 0, -45)};
  });
  w.timeline().addKey(1.0, [](TimelineFrame& f) {
    f.xr.hands[0].pose = {{-0.1f, 1.45f, 0.35f}, Quat::euler(0, 60, 0)};
    f.xr.hands[1].pose = {{0.15f, 1.25f, 0.5f}, Quat::euler(-20, 30, 0)};
  });
  w.timeline().addKey(1.5, [](TimelineFrame& f) {
    f.xr.hands[0].pose = {{-0.3f, 1.0f, 0.3f}, Quat::euler(0, 0, 20)};
    f.xr.hands[1].pose = {{0.3f, 1.05f, 0.25f}, Quat::euler(10, -40, 0)};
  });
  PositionTracker& leftPt = w.on<PositionTracker>("LeftHandPhysical");
  PositionTracker& rightPt = w.on<PositionTracker>("RightHandPhysical");
  float worstLag = 0;
  for (int i = 0; i < 135; ++i) {  // 1.5 s of motion
    w.step();
    if (i > 5) worstLag = std::max({worstLag, leftPt.PositionError.magnitude(), rightPt.PositionError.magnitude()});
  }
  EXPECT_LT(worstLag, 0.1f) << "the hands keep up with a brisk movement";
  EXPECT_TRUE(w.device().pulses().empty()) << "no buzz while the hands keep up";
  w.step(90);  // hold still for a second
  for (const char* side : {"Left", "Right"}) {
    SCOPED_TRACE(side);
    const std::string tag = side;
    engine::Transform& target = w.tagged((tag + "Hand").c_str()).transform();
    engine::Transform& hand = w.tagged((tag + "HandPhysical").c_str()).transform();
    engine::Rigidbody& body = *hand.gameObject().getComponent<engine::Rigidbody>();
    EXPECT_LT((hand.position() - target.position()).magnitude(), 0.002f);
    EXPECT_LT(angleBetween(hand.rotation(), target.rotation()), 2.0f);
    EXPECT_LT(body.velocity().magnitude(), 0.01f);
    EXPECT_LT(body.angularVelocity().magnitude(), 0.05f);
  }
}

// The host orders the hand's rules and its tracker within a step as it likes; these scenarios
// run in creation order and in two shuffled orders (one has the hand before its tracker).
const std::optional<uint64_t> kOrders[] = {std::nullopt, 2, 7};

TEST(PhysicalHand, AHandHeldBackByAWallBuzzesItsOwnSideAndIsNotSnapped) {
  for (const std::optional<uint64_t>& order : kOrders) {
    SCOPED_TRACE(testing::Message() << "shuffle " << order.value_or(0));
    PlayerWorld w(order);
    ASSERT_NE(w.spawnRig(), nullptr);
    w.staticBox("Wall", {0.25f, 1.1f, 0.55f}, {1.0f, 1.0f, 0.1f});  // near face at z = 0.5
    w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
    w.timeline().addKey(0.5, [](TimelineFrame& f) { f.xr.hands[1].pose.position = {0.25f, 1.1f, 0.9f}; });
    PositionTracker& pt = w.on<PositionTracker>("RightHandPhysical");
    engine::Transform& hand = w.tagged("RightHandPhysical").transform();
    size_t checked = 0;
    float previous = 0;  // the lag of the last step: what the hand sees when it runs first
    for (int i = 0; i < 120; ++i) {
      const size_t before = w.device().pulses().size();
      w.step();
      ASSERT_LT(hand.position().z, 0.5f) << "through the wall at step " << i;
      const float e = pt.PositionError.magnitude();
      const auto& pulses = w.device().pulses();
      if (pulses.size() > before) {
        ASSERT_EQ(pulses.size(), before + 1) << "one pulse per step, step " << i;
        EXPECT_EQ(pulses.back().hand, XRHand::Right);
        const float a = pulses.back().amplitude;
        const bool fromThisStep = e > 0.15f && std::abs(a - (e - 0.15f) * 2.0f) < 1e-5f;
        const bool fromLastStep = previous > 0.15f && std::abs(a - (previous - 0.15f) * 2.0f) < 1e-5f;
        EXPECT_TRUE(fromThisStep || fromLastStep) << "amplitude " << a << " for lag " << e << " / " << previous;
        ++checked;
      } else {
        EXPECT_TRUE(e <= 0.15f || previous <= 0.15f) << "a lag of " << e << " m without a pulse, step " << i;
      }
      previous = e;
    }
    EXPECT_GT(checked, 60u) << "the hand stayed held back for most of the run";
    EXPECT_GT(pt.PositionError.magnitude(), 0.4f);
    for (const engine::HapticPulse& p : w.device().pulses()) EXPECT_EQ(p.hand, XRHand::Right);
  }
}

TEST(PhysicalHand, AHandStuckBehindGeometrySnapsHomeAndItsControllersReset) {
  for (const std::optional<uint64_t>& order : kOrders) {
    SCOPED_TRACE(testing::Message() << "shuffle " << order.value_or(0));
    PlayerWorld w(order);
    ASSERT_NE(w.spawnRig(), nullptr);
    w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
    w.timeline().addKey(0.4, [](TimelineFrame& f) { f.xr.hands[1].pose.position = {0.25f, 1.1f, 0.75f}; });
    w.step(90);
    engine::Transform& hand = w.tagged("RightHandPhysical").transform();
    engine::Transform& target = w.tagged("RightHand").transform();
    ASSERT_GT(hand.position().z, 0.7f);
    // A wall now stands between the hand and the body; the controller comes back through it.
    w.staticBox("Wall", {0.25f, 1.1f, 0.45f}, {1.0f, 1.0f, 0.06f});  // z 0.42 .. 0.48
    const double t0 = w.nextFrameTime();
    w.timeline().addKey(t0, [](TimelineFrame& f) { f.xr.hands[1].pose.position = {0.25f, 1.1f, 0.75f}; });
    w.timeline().addKey(t0 + 0.4, [](TimelineFrame& f) { f.xr.hands[1].pose.position = {0.25f, 1.1f, 0.2f}; });
    PositionTracker& pt = w.on<PositionTracker>("RightHandPhysical");
    // A hand reaches 12 cm in front of its centre and 5.5 cm behind: with a 30 cm limit the
    // snap lands the whole hand clear of the wall it was stuck against.
    w.on<PhysicalHand>("RightHandPhysical").maxError = 0.3f;
    int snapStep = -1;
    for (int i = 0; i < 60 && snapStep < 0; ++i) {
      w.step();
      if (hand.position().z < 0.42f) snapStep = i;
    }
    ASSERT_GE(snapStep, 0) << "the hand never came home";
    // Placed on the controller, then the solver still integrated that step once: the offset is
    // exactly the step's travel at the body's new velocity.
    const engine::Rigidbody& body = *hand.gameObject().getComponent<engine::Rigidbody>();
    const Vec3 travel = body.velocity() * PlayerWorld::kStep;
    EXPECT_LT(((hand.position() - target.position()) - travel).magnitude(), 0.001f) << "placed on the controller";
    // Both controllers were armed: the first tracking step after the snap (the next step, or
    // the rest of this one when the tracker runs after the hand) applies no force.
    if (pt.positionPD.resetFlag) {
      EXPECT_TRUE(pt.rotationPD.resetFlag);
      w.step();
    }
    EXPECT_EQ(pt.Force, Vec3{}) << "the first tracking step after a snap applies no force";
    w.step(60);
    EXPECT_LT((hand.position() - target.position()).magnitude(), 0.01f);
  }
}
