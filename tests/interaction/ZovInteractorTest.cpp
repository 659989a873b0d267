// The hand interactor on the rig's physical hands: the "hot" rule, and the hand's colliders off
// while it holds (cheap, idempotent, mass properties untouched, trigger counts balanced).
#include "interaction/ZovInteractor.h"

#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Collider;
using engine::GameObject;
using engine::TimelineFrame;
using engine::Vec3;
using zovtest::PlayerWorld;

namespace {

void setGrip(PlayerWorld& w, bool left, float grip) {
  w.timeline().addKey(w.nextFrameTime(), [=](TimelineFrame& f) { f.xr.hands[left ? 0 : 1].grip = grip; });
}

// Counts the physical hands' colliders inside a trigger volume, as a grabbable does.
class HandCounter final : public engine::Component {
  ZOV_COMPONENT(HandCounter)
 public:
  int inside = 0, enters = 0, exits = 0;
  void onTriggerEnter(Collider& c) override {
    if (!isHand(c)) return;
    ++enters;
    ++inside;
  }
  void onTriggerExit(Collider& c) override {
    if (!isHand(c)) return;
    ++exits;
    --inside;
  }

 private:
  static bool isHand(Collider& c) { return c.gameObject().compareTag("RightHandPhysical"); }
};

}  // namespace

TEST(ZovInteractor, TakesItsSideAndInputFromTheRig) {
  PlayerWorld w;
  ASSERT_NE(w.spawnRig(), nullptr);
  w.timeline().addKey(0.0, [](TimelineFrame& f) {
    zovtest::restPose(f);
    f.xr.hands[0].grip = 0.3f;
    f.xr.hands[1].grip = 0.6f;
  });
  w.step();
  ZovInteractor& l = w.on<ZovInteractor>("LeftHandPhysical");
  ZovInteractor& r = w.on<ZovInteractor>("RightHandPhysical");
  EXPECT_TRUE(l.left);
  EXPECT_FALSE(r.left);
  EXPECT_EQ(l.vrInput.get(), &w.on<VRInput>("Player"));
  EXPECT_FLOAT_EQ(l.gripInput, 0.3f);
  EXPECT_FLOAT_EQ(r.gripInput, 0.6f);
  EXPECT_EQ(l.colliders.size(), 2u);
  for (const auto& c : l.colliders) EXPECT_TRUE(c && c->attachedRigidbody() == w.tagged("LeftHandPhysical").getComponent<engine::Rigidbody>());
  EXPECT_EQ(l.id, 0);
  EXPECT_TRUE(l.hot);
}

TEST(ZovInteractor, TheBodyRigGivesTheAnimatedHandOnce) {
  PlayerWorld w;
  GameObject& avatar = w.scene().createObject("Avatar");
  GameObject& leftTarget = w.scene().createObject("LeftTarget", &avatar.transform());
  GameObject& rightTarget = w.scene().createObject("RightTarget", &avatar.transform());
  VRRig& rig = avatar.addComponent<VRRig>();
  rig.leftHand.hand.rigTarget = &leftTarget.transform();
  rig.rightHand.hand.rigTarget = &rightTarget.transform();
  ASSERT_NE(w.spawnRig(), nullptr);
  ZovInteractor& l = w.on<ZovInteractor>("LeftHandPhysical");
  ZovInteractor& r = w.on<ZovInteractor>("RightHandPhysical");
  l.rig = &rig;
  r.rig = &rig;
  w.step();
  EXPECT_EQ(l.animatedHand.get(), &leftTarget.transform());
  EXPECT_EQ(r.animatedHand.get(), &rightTarget.transform());
  rig.leftHand.hand.rigTarget = &rightTarget.transform();
  w.step();
  EXPECT_EQ(l.animatedHand.get(), &leftTarget.transform()) << "taken once, on first update";
}

// The hot rule over a grip timeline: each row is a grip value held for a time, then what hot
// and hotCounter read at the end of it. Times stay clear of the 0.1 s edge, which falls between
// two 1/90 s steps only up to rounding.
TEST(ZovInteractor, HotRule) {
  struct Row {
    float grip;
    float seconds;
    bool taken;
    bool hot;
    float counter;  // expected hotCounter; NAN: do not check
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
  };
  const float any = NAN;
  const Case cases[] = {
      {"a new interactor squeezed from its first step is not hot at once",
       {{1.0f, 1.0f / 90.0f, false, false, -1.0f / 90.0f}}},
      {"relaxed, then squeezed: hot for 0.1 s, then not, and not while squeezed",
       {{0.0f, 0.1f, false, true, 0.1f}, {1.0f, 0.05f, false, true, any}, {1.0f, 0.1f, false, false, any},
        {1.0f, 1.0f, false, false, any}}},
      {"a grip of exactly 0.9 counts as open",
       {{0.0f, 0.1f, false, true, 0.1f}, {1.0f, 0.3f, false, false, any}, {0.9f, 1.0f / 90.0f, false, true, 0.1f},
        {0.95f, 0.05f, false, true, any}}},
      {"squeezed while holding stays hot with the counter at 0.1",
       {{0.0f, 0.1f, false, true, 0.1f}, {1.0f, 0.5f, true, true, 0.1f}}},
      {"letting go of the held object with the grip still closed starts the 0.1 s",
       {{0.0f, 0.1f, false, true, 0.1f}, {1.0f, 0.5f, true, true, 0.1f}, {1.0f, 0.05f, false, true, any},
        {1.0f, 0.1f, false, false, any}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerWorld w;
    w.timeline().addKey(0.0, [&](TimelineFrame& f) {
      zovtest::restPose(f);
      f.xr.hands[0].grip = c.rows.front().grip;
    });
    ASSERT_NE(w.spawnRig(), nullptr);
    ZovInteractor& l = w.on<ZovInteractor>("LeftHandPhysical");
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const Row& r = c.rows[i];
      if (i > 0) setGrip(w, true, r.grip);
      l.taken = r.taken;
      w.step(std::max(1, static_cast<int>(std::lround(r.seconds * 90.0f))));
      EXPECT_EQ(l.hot, r.hot) << "row " << i;
      if (!std::isnan(r.counter)) {
        EXPECT_NEAR(l.hotCounter, r.counter, 1e-5f) << "row " << i;
      }
    }
  }
}

TEST(ZovInteractor, CollidersAreOffWhileTakenAndBackTheStepAfterRelease) {
  PlayerWorld w;
  w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
  ASSERT_NE(w.spawnRig(), nullptr);
  w.step(5);
  ZovInteractor& r = w.on<ZovInteractor>("RightHandPhysical");
  engine::Rigidbody& body = *w.tagged("RightHandPhysical").getComponent<engine::Rigidbody>();
  const Vec3 com = body.centerOfMass();
  const Vec3 inertia = body.inertiaTensor();
  const float mass = body.mass();
  ASSERT_GT(inertia.x, 0.0f);
  for (const auto& c : r.colliders) ASSERT_TRUE(c->enabled());

  r.taken = true;  // what a grabbable writes on grab
  w.step();
  for (const auto& c : r.colliders) EXPECT_FALSE(c->enabled());
  w.step(10);
  for (const auto& c : r.colliders) EXPECT_FALSE(c->enabled()) << "off in every step while taken";
  EXPECT_EQ(body.centerOfMass(), com);
  EXPECT_EQ(body.inertiaTensor(), inertia);
  EXPECT_EQ(body.mass(), mass);

  r.taken = false;
  w.step();
  for (const auto& c : r.colliders) EXPECT_TRUE(c->enabled()) << "back in the first step after release";

  // Switching every step is idempotent and never moves the mass properties.
  for (int i = 0; i < 50; ++i) {
    r.taken = (i % 2) == 0;
    w.step();
    for (const auto& c : r.colliders) ASSERT_EQ(c->enabled(), !r.taken) << "step " << i;
    ASSERT_EQ(body.centerOfMass(), com) << "step " << i;
    ASSERT_EQ(body.inertiaTensor(), inertia) << "step " << i;
  }
  // The hand still tracks its controller exactly as before.
  w.step(30);
  EXPECT_LT((w.tagged("RightHandPhysical").transform().position() - w.tagged("RightHand").transform().position()).magnitude(),
            0.002f);
}

TEST(ZovInteractor, TriggerCountsStayBalancedWhenTheHandsCollidersSwitch) {
  PlayerWorld w;
  w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
  ASSERT_NE(w.spawnRig(), nullptr);
  // A trigger volume around the right hand's rest position, as on a grabbable.
  GameObject& volume = w.scene().createObject("Volume");
  volume.transform().setPosition({0.25f, 1.1f, 0.45f});
  engine::BoxCollider& box = volume.addComponent<engine::BoxCollider>();
  box.setSize({0.3f, 0.3f, 0.3f});
  box.setIsTrigger(true);
  HandCounter& counter = volume.addComponent<HandCounter>();
  ZovInteractor& r = w.on<ZovInteractor>("RightHandPhysical");

  // Reach into the volume: both hand colliders enter.
  w.timeline().addKey(0.3, [](TimelineFrame& f) { f.xr.hands[1].pose.position = {0.25f, 1.1f, 0.45f}; });
  w.step(45);
  EXPECT_EQ(counter.inside, 2);

  // Toggle while inside: every exit has its enter, the count never drifts.
  for (int i = 0; i < 20; ++i) {
    r.taken = (i % 2) == 0;
    w.step();
    ASSERT_EQ(counter.inside, r.taken ? 0 : 2) << "step " << i;
    ASSERT_EQ(counter.enters - counter.exits, counter.inside);
  }

  // Hold (colliders off), carry the hand far away, let go there: the volume must not still
  // count the hand.
  r.taken = true;
  w.step();
  EXPECT_EQ(counter.inside, 0);
  const double t = w.nextFrameTime();
  w.timeline().addKey(t, [](TimelineFrame& f) { f.xr.hands[1].pose.position = {0.25f, 1.1f, 0.45f}; });
  w.timeline().addKey(t + 0.5, [](TimelineFrame& f) { f.xr.hands[1].pose.position = {0.6f, 1.4f, -0.3f}; });
  w.step(60);
  r.taken = false;
  w.step(10);
  EXPECT_EQ(counter.inside, 0);
  EXPECT_EQ(counter.enters, counter.exits);
  EXPECT_LT((w.tagged("RightHandPhysical").transform().position() - Vec3{0.6f, 1.4f, -0.3f}).magnitude(), 0.01f);
}
