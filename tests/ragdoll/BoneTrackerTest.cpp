// The bone tracker pulls its body onto the animated twin: convergence, strength, counter-bodies
// that keep the character's momentum, axis masks, the snap limit and the short way round.
#include "ragdoll/ZovTransformTracker.h"
#include "tests/core/TrackerRig.h"

#include <cmath>
#include <limits>

namespace {

using namespace rig;
using ZovRagdoll::TransformTrackerTuning;
using ZovRagdoll::ZovTransformTracker;

// A tracked body at `at` following a bodiless source at `sourceAt`.
struct BoneRig : Rig {
  GameObject& src;
  GameObject& bone;
  Rigidbody& rb;
  ZovTransformTracker& tracker;
  explicit BoneRig(Vec3 at, Vec3 sourceAt = {}, Quat sourceRot = Quat::identity(), float mass = 1.0f)
      : src(point("Source", sourceAt, sourceRot)),
        bone(point("Bone", at)),
        rb(body(bone, mass)),
        tracker(bone.addComponent<ZovTransformTracker>()) {
    tracker.source = &src.transform();
    tracker.Setup();
  }
  TransformTrackerTuning& tuning() { return *tracker.tuning; }
};

Vec3 angularMomentum(const Rigidbody& b) { return b.angularVelocity() * b.inertiaTensor().x; }  // isotropic

TEST(BoneTracker, AnOffsetConvergesInWorldAndLocalMode) {
  for (bool local : {false, true}) {
    SCOPED_TRACE(local ? "local" : "world");
    Rig r;
    // In local mode both sit under the same turned parent, which the tracker's parent-space
    // conversions must undo.
    GameObject& parent = r.point("Parent", {0, 1, 0}, Quat::angleAxis(40, {0, 1, 0}));
    GameObject& src = r.point("Source", {0.3f, 0, 0}, Quat::angleAxis(30, {0, 0, 1}), &parent.transform());
    GameObject& bone = r.point("Bone", {-0.2f, 0.1f, 0}, Quat::identity(), &parent.transform());
    Rigidbody& rb = r.body(bone);
    auto& t = bone.addComponent<ZovTransformTracker>();
    t.source = &src.transform();
    t.Setup();
    t.tuning->local = local;
    t.tuning->positionProportional = 200;
    t.tuning->positionDerivative = 20;
    t.tuning->rotationProportional = 2;
    t.tuning->rotationDerivative = 0.3f;
    r.step(450);
    expectVec(bone.transform().position(), src.transform().position(), 0.01f, "position");
    EXPECT_LT(Quat::angle(bone.transform().rotation(), src.transform().rotation()), 1.0f);
    EXPECT_LT(rb.velocity().magnitude(), 0.05f);
  }
}

TEST(BoneTracker, StrengthIsClampedAndZeroMovesNothingNotEvenTheCounterBody) {
  const struct {
    float written, stored;
  } cases[] = {{1.7f, 1.0f}, {-0.3f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    BoneRig r({1, 0, 0}, {}, Quat::angleAxis(90, {0, 1, 0}));
    Rigidbody& counter = r.body(r.point("Main", {0, -1, 0}), 5.0f);
    r.tracker.counterbodies.emplace_back(&counter);
    r.tuning().multiply = c.written;
    r.step(30);
    EXPECT_EQ(r.tuning().multiply, c.stored);
    if (c.stored == 0) {
      EXPECT_EQ(r.rb.velocity(), Vec3{});
      EXPECT_EQ(r.rb.angularVelocity(), Vec3{});
      // The reaction carries the same strength: a switched-off bone does not spin the main body.
      EXPECT_EQ(counter.velocity(), Vec3{});
      EXPECT_EQ(counter.angularVelocity(), Vec3{});
    } else {
      EXPECT_GT(r.rb.velocity().magnitude(), 0.1f);
    }
  }
}

TEST(BoneTracker, WithCounterBodiesTheTotalMomentumStaysZero) {
  // Force only, two counter-bodies: linear momentum. Torque only: angular momentum (isotropic
  // inertias, so I * omega is the momentum in world space). Partial strength included, where
  // an unscaled counter-torque would leave momentum behind.
  for (float multiply : {1.0f, 0.5f}) {
    for (bool position : {true, false}) {
      SCOPED_TRACE(std::string(position ? "force" : "torque") + " multiply " + std::to_string(multiply));
      BoneRig r({0.5f, 0.2f, 0}, {}, Quat::angleAxis(70, Vec3{1, 1, 0}.normalized()), 2.0f);
      Rigidbody& a = r.body(r.point("MainA", {0, -1, 0}), 5.0f);
      Rigidbody& b = r.body(r.point("MainB", {0, -2, 0}), 3.0f);
      b.setInertiaTensor({2, 2, 2});
      r.tracker.counterbodies = {&a, &b};
      r.tuning().trackPosition = position;
      r.tuning().trackRotation = !position;
      r.tuning().multiply = multiply;
      r.tuning().tensor = 0.5f;
      r.step(40);
      if (position) {
        const Vec3 p = r.rb.velocity() * r.rb.mass() + a.velocity() * a.mass() + b.velocity() * b.mass();
        EXPECT_GT(r.rb.velocity().magnitude(), 0.1f);
        expectVec(p, {}, 1e-4f, "linear momentum");
      } else {
        EXPECT_GT(r.rb.angularVelocity().magnitude(), 0.1f);
        expectVec(angularMomentum(r.rb) + angularMomentum(a) + angularMomentum(b), {}, 1e-4f, "angular momentum");
      }
    }
  }
}

TEST(BoneTracker, AxisMasksActInTheTrackersFrame) {
  // The body is turned so its own axes differ from the world's; the source is off along every
  // axis and turned about every axis, so each unmasked component is non-zero.
  struct Case {
    const char* name;
    bool TransformTrackerTuning::*flag;
    int axis;  // 0 x, 1 y, 2 z
    bool linear;
  };
  const Case cases[] = {
      {"linearX", &TransformTrackerTuning::linearX, 0, true}, {"linearY", &TransformTrackerTuning::linearY, 1, true},
      {"linearZ", &TransformTrackerTuning::linearZ, 2, true}, {"rotX", &TransformTrackerTuning::rotX, 0, false},
      {"rotY", &TransformTrackerTuning::rotY, 1, false},       {"rotZ", &TransformTrackerTuning::rotZ, 2, false}};
  auto component = [](const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoneRig r({0, 0, 0}, {0.3f, -0.2f, 0.4f}, Quat::euler(20, 35, -25));
    const Quat turned = Quat::euler(30, 50, 10);
    r.bone.transform().setRotation(turned);
    r.tuning().*c.flag = false;
    // Only the push under test: the body keeps its frame while the force is looked at.
    (c.linear ? r.tuning().trackRotation : r.tuning().trackPosition) = false;
    r.step(3);  // the first step of a controller only primes it
    const Vec3 forceLocal = turned.conjugate() * r.tracker.force;
    const Vec3& torqueLocal = r.tracker.torque;
    const Vec3& v = c.linear ? forceLocal : torqueLocal;
    EXPECT_NEAR(component(v, c.axis), 0.0f, 1e-5f);
    for (int other = 0; other < 3; ++other)
      if (other != c.axis) {
        EXPECT_GT(std::fabs(component(v, other)), 1e-3f) << "axis " << other;
      }
  }
}

TEST(BoneTracker, BeyondMaxErrorTheTrackedPointIsPlacedOnTheSourceOnce) {
  // With an attach point 0.8 m off the body's origin, more than maxError: placing the origin on
  // the source would leave the error above the limit and trip it on every step.
  for (float attachOffset : {0.0f, 0.8f}) {
    SCOPED_TRACE(attachOffset);
    BoneRig r({0.6f, 0, 0});
    GameObject& attach = r.point("Attach", {attachOffset, 0, 0}, Quat::identity(), &r.bone.transform());
    if (attachOffset > 0) r.tracker.attach = &attach.transform();
    r.tuning().maxError = 0.5f;
    r.step();  // primes the controllers, then trips the limit
    const Transform& tracked = attachOffset > 0 ? attach.transform() : r.bone.transform();
    expectVec(tracked.position(), r.src.transform().position(), 0.02f, "placed");
    EXPECT_EQ(r.tracker.torque, Vec3{});
    r.step();  // controllers re-armed by the snap: a quiet step
    EXPECT_EQ(r.tracker.force, Vec3{});
    r.step(20);
    EXPECT_LT(r.tracker.positionError.magnitude(), 0.05f);
    EXPECT_LT(r.rb.velocity().magnitude(), 1.0f);
  }
}

TEST(BoneTracker, A200DegreeErrorTurnsTheShortWay) {
  BoneRig r({0, 0, 0}, {}, Quat::angleAxis(200, {0, 1, 0}));
  r.step();  // the controller's first step only primes it: the body has not turned yet
  expectVec(r.tracker.rotationError, {0, -160, 0}, 0.01f, "error");
  r.step(3);
  EXPECT_LT(r.rb.angularVelocity().y, -0.01f);
}

TEST(BoneTracker, SwitchingOffAndOnGivesOneQuietStep) {
  BoneRig r({0.4f, 0, 0});
  r.step(5);
  r.tracker.isActive = false;
  r.step();
  const Vec3 v = r.rb.velocity();
  r.tracker.isActive = true;
  r.step();
  EXPECT_EQ(r.tracker.force, Vec3{});
  expectVec(r.rb.velocity(), v, 1e-6f, "no push on the first step back");
  r.step();
  EXPECT_GT(r.tracker.force.magnitude(), 0.0f);
}

TEST(BoneTracker, AMissingSourceIsReportedEveryStepAndNothingMoves) {
  BoneRig r({0.4f, 0, 0});
  r.tracker.source = nullptr;
  r.step(3);
  int lines = 0;
  for (const auto& e : r.world.log().entries()) lines += e.text == "Source is not set!";
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(r.rb.velocity(), Vec3{});
}

}  // namespace
