// TransformTracker in a real physics world: its own conventions for mass scaling, local mode
// and torque masks, measured off the bodies (dv = F*h/m, dw = R*t*h with unit inertia).
#include "core/TrackingMath.h"
#include "core/TransformTracker.h"
#include "TrackerRig.h"

#include <cmath>
#include <string>

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Vec3;
using rig::expectVec;
using rig::kH;

namespace {

// Plain pointers to objects in the rig's world; they own nothing and are good only while that Rig
// lives.
struct Tracked {
  GameObject* obj;
  Rigidbody* rb;
  TransformTracker* tt;
  GameObject* target;
};

// The target stands at base + offset, so offset is the starting position error, and a different
// base keeps several setups apart in one world. The tracker keeps its defaults apart from the
// target; tests change its fields on the returned pointers before the first step. Each call reuses
// the names "Body" and "Target", which is harmless because the target is linked by pointer and not
// looked up by name.
Tracked make(rig::Rig& r, const Vec3& base, const Quat& bodyRot, const Vec3& offset,
             const Quat& targetRot, float mass = 1.0f) {
  GameObject& g = r.point("Body", base, bodyRot);
  Rigidbody& rb = r.body(g, mass);
  auto& tt = g.addComponent<TransformTracker>();
  GameObject& t = r.point("Target", base + offset, targetRot);
  tt.target = &t.transform();
  return {&g, &rb, &tt, &t};
}

// With a mass of 10, massRelative false multiplies the controller output by the mass: force = 10 *
// output, so dv = 10 * output * h / 10 = output * h, the same for any mass. With true the output
// is the force itself and dv = output * h / 10, so heavier bodies react more slowly.
TEST(TransformTracker, MassRelativeHasTheOppositeSense) {
  struct Case { bool massRelative; float forceScale; };
  const Case cases[] = {{false, 10}, {true, 1}};
  for (const Case& c : cases) {
    rig::Rig r;
    Tracked a = make(r, {}, Quat::identity(), {0.1f, 0.05f, 0}, Quat::identity(), 10.0f);
    a.tt->massRelative = c.massRelative;
    // Two steps are run, yet the expected dv below is that of a single force: the tracker's first
    // step applies nothing. The other tests that step twice count on the same thing.
    r.step(2);
    const Vec3 output = a.tt->positionPD.pd;  // the controller's return of this (running) step
    const std::string name = c.massRelative ? "massRelative true" : "massRelative false";
    expectVec(a.tt->force, output * c.forceScale, 1e-4f, name + ": force");
    expectVec(a.rb->velocity(), output * (c.forceScale * kH / 10.0f), 1e-5f, name + ": dv");
  }
}

// Body and target share one rotation, so there is no rotation error to mix in. The error lies
// along x, and the 90 degree turn about y carries the stored x force onto the world z axis, which
// is why the body must gain almost no x velocity.
TEST(TransformTracker, LocalModeWithoutAttachTurnsTheForceByTheObjectsOwnRotation) {
  rig::Rig r;
  const Quat bodyRot = Quat::angleAxis(90, Vec3::up());
  Tracked a = make(r, {}, bodyRot, {0.2f, 0, 0}, bodyRot);
  a.tt->local = true;
  a.tt->massRelative = true;
  r.step(2);
  expectVec(a.tt->positionError, {0.2f, 0, 0}, 1e-5f, "root objects: local = world");
  EXPECT_GT(a.tt->force.x, 1.0f) << "stored before the turn";
  expectVec(a.rb->velocity(), (bodyRot * a.tt->force) * kH, 1e-5f, "applied after the turn");
  EXPECT_LT(std::fabs(a.rb->velocity().x), 1e-5f);
}

// The force acts at the grip, 0.5 m along x from the centre, so it also spins the body by r x F. A
// force (0, 0, F) there gives a torque of (0, -0.5F, 0). Grip and target have equal rotations, so
// the expected spin holds this lever term alone.
TEST(TransformTracker, AttachPointGetsTheForceWithoutLocalTurn) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.5f, 0, 0.1f}, Quat::identity());
  GameObject& grip = r.point("Attach", {0.5f, 0, 0}, Quat::identity(), &a.obj->transform());
  a.tt->attach = &grip.transform();
  a.tt->local = true;
  a.tt->massRelative = true;
  r.step(2);
  expectVec(a.rb->velocity(), a.tt->force * kH, 1e-5f);
  expectVec(a.rb->angularVelocity(), cross(Vec3{0.5f, 0, 0}, a.tt->force) * kH, 1e-5f);
}

TEST(TransformTracker, FollowsAndSettles) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.3f, -0.1f, 0.2f}, Quat::euler(20, 70, 0));
  a.tt->massRelative = true;
  // 540 steps of 1/90 s are 6 s with the default gains.
  r.step(540);
  EXPECT_LT(a.tt->positionError.magnitude(), 1e-3f);
  EXPECT_LT(Quat::angle(a.rb->rotation(), a.target->transform().rotation()), 0.5f);
}

// Torque masks are in the body frame, also with an attach point; ignoreTransformAxis keeps half
// the component about that transform's z. The reference rig (trackRotation off) gives the
// controller output in world space.
TEST(TransformTracker, TorqueMasksAndIgnoreAxis) {
  rig::Rig r;
  const Quat bodyRot = Quat::euler(15, 35, 0);
  const Quat targetRot = Quat::euler(-20, 80, 10);
  // Three setups with the same rotations and no position offset, 10 m apart in one world, so in
  // the same step each controller arrives at the same world-space output and the reference can
  // serve for the other two.
  Tracked ref = make(r, {}, bodyRot, {}, targetRot);
  ref.tt->trackRotation = false;
  Tracked masked = make(r, {10, 0, 0}, bodyRot, {}, targetRot);
  // The grip sits at the body's origin without a turn of its own, so tracking through it sees the
  // same rotation error as the body itself.
  GameObject& grip = r.point("Attach", {}, Quat::identity(), &masked.obj->transform());
  masked.tt->attach = &grip.transform();
  masked.tt->rotY = false;
  Tracked half = make(r, {20, 0, 0}, bodyRot, {}, targetRot);
  const Quat axisRot = Quat::euler(40, 0, 20);
  half.tt->ignoreTransformAxis = &r.point("ignoreTransformAxis", {}, axisRot).transform();
  r.step(2);
  const Vec3 tw = ref.tt->torque;
  // Guards the comparisons below, which a zero torque would pass without proving anything.
  EXPECT_GT(tw.magnitude(), 1.0f);
  expectVec(ref.rb->angularVelocity(), {}, 1e-6f, "trackRotation false applies nothing");

  // The world torque is first turned into the body frame and only then loses its y part. Masking
  // before the turn would remove a different axis, as the body is tilted. The velocity check below
  // turns the result back to world space.
  const Vec3 wantMasked = tracking::maskAxes(tracking::toFrame(bodyRot, tw), true, false, true);
  expectVec(masked.tt->torque, wantMasked, 1e-3f, "rotY masked in the body frame");
  expectVec(masked.rb->angularVelocity(), (bodyRot * wantMasked) * kH, 1e-4f);

  const Vec3 z = axisRot * Vec3::forward();
  // Projects the torque onto z and halves it; the parts across z are dropped. With z = (0, 0, 1),
  // a torque of (2, 0, 4) would become (0, 0, 2).
  const Vec3 wantHalf = z * (0.5f * dot(tw, z));
  expectVec(half.tt->torque, tracking::toFrame(bodyRot, wantHalf), 1e-3f, "half about z");
  expectVec(half.rb->angularVelocity(), wantHalf * kH, 1e-4f);
}

// The target is turned by 60 degrees, so following it would give a clear torque; in manual mode
// that rotation must not be used. The torque has to be exactly zero, while the x velocity shows
// that position tracking goes on as usual.
TEST(TransformTracker, ZeroManualQuaternionAppliesNoTorque) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.2f, 0, 0}, Quat::angleAxis(60, Vec3::right()));
  a.tt->manualSetQuaternion = true;
  r.step(4);
  EXPECT_EQ(a.tt->torque, Vec3{});
  expectVec(a.rb->angularVelocity(), {}, 1e-7f);
  EXPECT_GT(a.rb->velocity().x, 1e-3f);
  EXPECT_TRUE(a.rb->rotation().isFinite() && a.rb->position().isFinite());
}

TEST(TransformTracker, ActiveToggleGivesOneQuietStep) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.2f, 0, 0}, Quat::identity());
  r.step(2);
  a.tt->active = false;
  r.step(2);
  // Read after the inactive steps. With no gravity or drag the body coasts at this velocity, so a
  // later change can only come from the tracker.
  const Vec3 v = a.rb->velocity();
  a.tt->active = true;
  r.step();
  expectVec(a.rb->velocity(), v, 1e-6f);
  r.step();
  EXPECT_GT((a.rb->velocity() - v).magnitude(), 1e-3f);
}

// Works on the fields alone: there is no body and no step is run. The four PDTuning numbers are
// the position gain, position damping, rotation gain and rotation damping, in that order.
TEST(TransformTracker, InItTuningWritesTargetAttachAndGains) {
  rig::Rig r;
  auto& tt = r.point("Body", {}).addComponent<TransformTracker>();
  engine::Transform& t1 = r.point("T1", {}).transform();
  engine::Transform& t2 = r.point("T2", {}).transform();
  PDTuning tuning(1, 2, 3, 4);
  tt.target = &t1;
  tt.InItTuning(tuning);
  // A tuning that carries no target leaves the present one in place; once it carries one, as
  // below, that one takes over.
  EXPECT_EQ(tt.target.get(), &t1);
  tuning.TransTraget = &t2;
  tt.InItTuning(tuning);
  EXPECT_EQ(tt.target.get(), &t2);
  tt.InItTuning(PDTuning(5, 6, 7, 8), &t1, &t2);
  EXPECT_EQ(tt.target.get(), &t1);
  EXPECT_EQ(tt.attach.get(), &t2);
  EXPECT_EQ(tt.positionProportional, 5.0f);
  EXPECT_EQ(tt.positionDerivative, 6.0f);
  EXPECT_EQ(tt.rotationProportional, 7.0f);
  EXPECT_EQ(tt.rotationDerivative, 8.0f);
  // A target passed as an argument wins even when it is null: the tuning still holds t2, yet the
  // target is cleared. Leaving the argument out, as in the calls above, is therefore not the same
  // as passing nullptr.
  tt.InItTuning(tuning, nullptr);
  EXPECT_FALSE(tt.target);
}

}  // namespace
