// PositionTracker in a real physics world. Velocities read off the bodies show what was
// applied: dv = F*h/m (force mode) and dw = R*t*h for a body-frame torque t (unit inertia).
#include "core/PositionTracker.h"
#include "core/TrackingMath.h"
#include "TrackerRig.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;
using rig::expectVec;
using rig::kH;

namespace {

// Plain pointers to objects that live in the rig's world. Copies are cheap and stay valid when a
// vector of them grows, but not beyond the life of the rig.
struct Tracked {
  GameObject* obj;
  Rigidbody* rb;
  PositionTracker* pt;
  GameObject* target;
};

// A body at base turned by bodyRot, chasing a target at base + offset turned by targetRot.
Tracked make(rig::Rig& r, const Vec3& base, const Quat& bodyRot, const Vec3& offset,
             const Quat& targetRot, float mass = 1.0f) {
  GameObject& g = r.point("Body", base, bodyRot);
  Rigidbody& rb = r.body(g, mass);
  auto& pt = g.addComponent<PositionTracker>();
  GameObject& t = r.point("Target", base + offset, targetRot);
  // Only the target is set. Gains, masks and Attach keep their defaults, and the expected numbers
  // in the tests below build on that: 100 and 10 for position, 1 and 0.1 for rotation.
  pt.TransTarget = &t.transform();
  return {&g, &rb, &pt, &t};
}

// Covers pose and both velocities, because a NaN that enters through a force or torque shows first
// in a velocity and reaches the pose by integration.
bool allFinite(const Rigidbody& rb) {
  return rb.position().isFinite() && rb.rotation().isFinite() && rb.velocity().isFinite() &&
         rb.angularVelocity().isFinite();
}

TEST(PositionTracker, DefaultsMatchTheDesignerTable) {
  rig::Rig r;
  auto& pt = r.point("A", {}).addComponent<PositionTracker>();
  EXPECT_TRUE(pt.Active && pt.lastActive && pt.TrackRotation && pt.TrackPosition);
  EXPECT_TRUE(pt.x && pt.y && pt.z && pt.rotX && pt.rotY && pt.rotZ);
  EXPECT_FALSE(pt.massRelative || pt.Local || pt.manualSetQuaternion);
  EXPECT_EQ(pt.Tensor, 0.0f);
  EXPECT_EQ(pt.PositionProportional, 100.0f);
  EXPECT_EQ(pt.PositionDerivative, 10.0f);
  EXPECT_EQ(pt.RotationProportional, 1.0f);
  EXPECT_EQ(pt.RotationDerivative, 0.1f);
  EXPECT_EQ(pt.multiply, 1.0f);
  EXPECT_EQ(pt.maxError, 0.0f);
  // The all-zero quaternion is not a rotation; it marks the value as not written yet.
  EXPECT_TRUE(pt.targetQuaternion.isZero());
  // Both controllers start armed, so the first step of a new tracker applies nothing. That is why
  // many tests below run two steps before they look at a force.
  EXPECT_TRUE(pt.positionPD.resetFlag && pt.rotationPD.resetFlag);
}

TEST(PositionTracker, FollowsAMovingTargetAndSettlesOnIt) {
  rig::Rig r;
  Tracked a = make(r, {0, 1, 0}, Quat::identity(), {0.2f, 0, 0}, Quat::identity());
  float worst = 0;
  for (int i = 0; i < 270; ++i) {  // 3 s on a 0.5 m circle, turning about y
    const float t = static_cast<float>(i) * kH;
    a.target->transform().setPositionAndRotation({0.5f * std::cos(t), 1, 0.5f * std::sin(t)},
                                                 Quat::angleAxis(30.0f * t, Vec3::up()));
    r.step();
    // The first second is left out, so the initial approach from the starting position does not
    // count as lag.
    if (i > 90) worst = std::fmax(worst, a.pt->PositionError.magnitude());
  }
  EXPECT_LT(worst, 0.15f) << "lag while the target moves";
  r.step(270);  // target at rest
  EXPECT_LT(a.pt->PositionError.magnitude(), 1e-3f);
  EXPECT_LT(a.rb->velocity().magnitude(), 1e-2f);
  EXPECT_LT(Quat::angle(a.rb->rotation(), a.target->transform().rotation()), 0.5f);
  EXPECT_TRUE(allFinite(*a.rb));
}

// The body has not moved after the quiet step, so the second step sees the same error and the
// derivative is zero. That leaves a force that can be worked out by hand.
TEST(PositionTracker, ForceOfOneStepReachesTheBody) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.1f, -0.2f, 0.3f}, Quat::identity(), 2.0f);
  r.step();  // first step after the first update is quiet
  expectVec(a.rb->velocity(), {}, 1e-6f, "quiet first step");
  r.step();
  // Error e unchanged, so p only: 0.5*100*e + 0.0007*|100 e|*100 e.
  const Vec3 e{0.1f, -0.2f, 0.3f};
  // Here 100 e = (10, -20, 30) with length 37.42, so the factor is 100 * (0.5 + 0.0262) = 52.62
  // and the force is about (5.26, -10.52, 15.79).
  const Vec3 expected = e * (100.0f * (0.5f + 0.0007f * (e * 100.0f).magnitude()));
  expectVec(a.pt->Force, expected, 1e-3f, "Force");
  expectVec(a.rb->velocity(), expected * (kH / 2.0f), 1e-4f, "dv = F h / m");
}

// Per-axis force masks: body turned so its frame is not the world's; each masked rig must carry
// exactly the unmasked rig's force with the masked body-frame components removed.
TEST(PositionTracker, ForceAxisMasksRemoveExactlyTheirComponent) {
  struct Case { bool x, y, z; };
  const Case cases[] = {{false, true, true}, {true, false, true}, {true, true, false}, {false, true, false}};
  rig::Rig r;
  const Quat bodyRot = Quat::euler(20, 30, 10);
  const Vec3 offset{0.3f, -0.2f, 0.4f};
  // Body and target share one orientation, so no torque turns the body and bodyRot stays valid as
  // its frame in the checks.
  Tracked ref = make(r, {}, bodyRot, offset, bodyRot);
  std::vector<Tracked> masked;
  for (int i = 0; i < 4; ++i) {
    // The rigs share one world, so they are placed 10 apart to keep the bodies from meeting. The
    // error depends on the offset alone, which is the same for each.
    masked.push_back(make(r, {10.0f * (i + 1), 0, 0}, bodyRot, offset, bodyRot));
    masked.back().pt->x = cases[i].x;
    masked.back().pt->y = cases[i].y;
    masked.back().pt->z = cases[i].z;
  }
  r.step(2);
  // Force is stored in world space, while the masks act on body axes, so it is turned into the
  // body frame before components are compared.
  const Vec3 refBody = tracking::toFrame(bodyRot, ref.pt->Force);
  for (int i = 0; i < 4; ++i) {
    const std::string name = "case " + std::to_string(i);
    const Vec3 want = tracking::maskAxes(refBody, cases[i].x, cases[i].y, cases[i].z);
    expectVec(tracking::toFrame(bodyRot, masked[i].pt->Force), want, 1e-4f, name + ": Force");
    expectVec(tracking::toFrame(bodyRot, masked[i].rb->velocity()), want * kH, 1e-5f, name + ": dv");
  }
}

TEST(PositionTracker, MultiplyIsClampedWrittenBackAndScalesWhatIsApplied) {
  struct Case { float multiply, stored; };
  // The strength is kept within 0 to 1 and NaN becomes 0. The stored value is compared with ==,
  // which a NaN left in place would fail.
  const Case cases[] = {{3, 1}, {-1, 0}, {0.5f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  rig::Rig r;
  const Quat turned = Quat::angleAxis(20, Vec3::up());
  std::vector<Tracked> rigs;
  for (int i = 0; i < 4; ++i) {
    // The offset gives P = 10 and a force of 5.07, the turn gives P = 20 and a torque of 10.28.
    // Both are well above the bound of 1 checked below, so a zero strength cannot be mistaken for
    // a zero error.
    rigs.push_back(make(r, {10.0f * i, 0, 0}, Quat::identity(), {0, 0.1f, 0}, turned));
    rigs.back().pt->multiply = cases[i].multiply;
  }
  r.step(2);
  for (int i = 0; i < 4; ++i) {
    const Tracked& a = rigs[i];
    const std::string name = "multiply " + std::to_string(cases[i].multiply);
    EXPECT_EQ(a.pt->multiply, cases[i].stored) << name;
    // Force and Torque are computed before the strength is applied.
    EXPECT_GT(a.pt->Force.y, 1.0f) << name;
    EXPECT_GT(a.pt->Torque.y, 1.0f) << name;
    // Only the applied part is scaled: at strength 0.5 the force of 5.07 changes the velocity by
    // 5.07 * 0.5 / 90, about 0.028.
    expectVec(a.rb->velocity(), a.pt->Force * (cases[i].stored * kH), 1e-5f, name + ": dv");
    expectVec(a.rb->angularVelocity(), a.pt->Torque * (cases[i].stored * kH), 1e-4f, name + ": dw");
  }
}

TEST(PositionTracker, SnapBeyondMaxErrorPlacesTheBodyAndTheNextStepAppliesNothing) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.1f, 0, 0}, Quat::identity());
  a.pt->maxError = 0.3f;
  // The error of 0.1 is below the limit of 0.3, so this step just records it and does not snap.
  r.step();  // prime
  const Vec3 v0 = a.rb->velocity();
  // The error becomes sqrt(0.26), about 0.51, which exceeds the limit. The jump also gives a large
  // derivative, so the force in this step is strong.
  a.target->transform().setPosition({0.5f, 0, 0.1f});
  r.step();
  const Vec3 goal{0.5f, 0, 0.1f};
  const Vec3 v1 = a.rb->velocity();
  EXPECT_GT((v1 - v0).magnitude(), 0.1f) << "force applied in the snapping step";
  expectVec(v1 - v0, a.pt->Force * kH, 1e-4f, "that force");
  // The snap sets the position but keeps the velocity, so the same step still carries the body v1
  // * h past the target.
  expectVec(a.rb->position(), goal + v1 * kH, 1e-4f, "placed on the target, then integrated");
  // Without the reset, the next derivative would compare the error after the snap with the one
  // before it and give a strong kick.
  EXPECT_TRUE(a.pt->positionPD.resetFlag) << "position controller armed by the snap";
  r.step();
  expectVec(a.rb->velocity(), v1, 1e-6f, "nothing applied in the step after the snap");
  EXPECT_EQ(a.pt->Force, Vec3{}) << "the re-primed controller returned zero";
  r.step();
  EXPECT_GT((a.rb->velocity() - v1).magnitude(), 1e-3f) << "tracking resumes";
}

TEST(PositionTracker, OffCentreAttachPointGetsTheForceAndATurningMoment) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.5f, 0, 0.1f}, Quat::identity());
  // The attach point is a child of the body, so it moves and turns with it while the error is
  // measured there.
  GameObject& palm = r.point("Attach", {0.5f, 0, 0}, Quat::identity(), &a.obj->transform());
  a.pt->Attach = &palm.transform();
  r.step(2);
  const Vec3 f = a.pt->Force;
  expectVec(a.pt->PositionError, {0, 0, 0.1f}, 1e-5f, "error measured at the attach point");
  EXPECT_EQ(a.pt->Torque, Vec3{}) << "orientations agree: no controller torque";
  expectVec(a.rb->velocity(), f * kH, 1e-5f);
  // r x F with r = (0.5, 0, 0) from the centre of mass and F along z.
  expectVec(a.rb->angularVelocity(), cross(Vec3{0.5f, 0, 0}, f) * kH, 1e-5f, "turning moment");
  // The sign follows from the cross product: (0.5, 0, 0) x (0, 0, F) = (0, -0.5 F, 0). With F
  // about 5.07 the body gains about -0.028 about y in one step.
  EXPECT_LT(a.rb->angularVelocity().y, -1e-3f);
}

TEST(PositionTracker, TargetTurned270DegreesIsReachedTheShortWay) {
  rig::Rig r;
  const Quat target = Quat::angleAxis(270, Vec3::up());
  Tracked a = make(r, {}, Quat::identity(), {}, target);
  r.step(2);
  // Error -90 degrees about y: p = 0.5*(-90) + 0.0007*90*(-90).
  expectVec(a.pt->Torque, {0, -90.0f * (0.5f + 0.0007f * 90.0f), 0}, 1e-2f, "Torque");
  EXPECT_LT(a.rb->angularVelocity().y, 0.0f);
  // Starts below the range of a signed angle, so the first step replaces it.
  float mostPositive = -1000;
  for (int i = 0; i < 400; ++i) {
    r.step();
    const Vec3 fwd = a.rb->rotation() * Vec3::forward();
    // Tracks the largest heading seen on the way. The target lies at -90, so a body going the long
    // way would pass through positive angles.
    mostPositive = std::fmax(mostPositive, engine::signedAngle(Vec3::forward(), fwd, Vec3::up()));
  }
  EXPECT_LT(mostPositive, 1.0f) << "never turned the long way (+270)";
  EXPECT_LT(Quat::angle(a.rb->rotation(), target), 0.5f);
}

TEST(PositionTracker, AttachFrameRotationMasks) {
  rig::Rig r;
  const Quat bodyRot = Quat::euler(10, 40, 0);
  const Quat targetRot = Quat::euler(30, -20, 15);
  const Quat attachLocal = Quat::euler(0, 0, 35);
  Tracked ref = make(r, {}, bodyRot, {}, targetRot);
  Tracked m = make(r, {10, 0, 0}, bodyRot, {}, targetRot);
  for (Tracked* t : {&ref, &m}) {
    // The attach point is tilted against the body, so the attach frame and the body frame differ
    // and masking in the wrong one gives different numbers.
    GameObject& grip = r.point("Attach", {}, attachLocal, &t->obj->transform());
    t->pt->Attach = &grip.transform();
  }
  // The reference body is not turned, and the other body has had only its quiet step, so both
  // trackers compute the second step from the same orientation error.
  ref.pt->TrackRotation = false;  // Torque = controller output, world space
  m.pt->rotY = false;
  r.step(2);
  const Quat a = bodyRot * attachLocal;
  // Builds the expectation step by step: turn the reference torque into the attach frame, drop its
  // y part, turn the rest back into world space.
  const Vec3 world = tracking::fromFrame(a, tracking::maskAxes(tracking::toFrame(a, ref.pt->Torque), true, false, true));
  // Torque changes its frame with the mode: body frame when rotation is tracked, world space when
  // it is not. A reader of this field has to know which case applies.
  expectVec(m.pt->Torque, tracking::toFrame(bodyRot, world), 1e-3f, "masked in the attach frame, stored in the body frame");
  expectVec(m.rb->angularVelocity(), world * kH, 1e-4f, "applied");
  expectVec(ref.rb->angularVelocity(), {}, 1e-6f, "TrackRotation false applies nothing");
}

TEST(PositionTracker, IgnoreTransformAxisKeepsHalfTheTorqueAboutItsZ) {
  rig::Rig r;
  const Quat bodyRot = Quat::euler(0, 25, 0);
  const Quat targetRot = Quat::euler(20, 60, -10);
  Tracked ref = make(r, {}, bodyRot, {}, targetRot);
  Tracked m = make(r, {10, 0, 0}, bodyRot, {}, targetRot);
  ref.pt->TrackRotation = false;
  const Quat axisRot = Quat::euler(-50, 30, 0);
  GameObject& axis = r.point("ignoreTransformAxis", {}, axisRot);
  m.pt->ignoreTransformAxis = &axis.transform();
  r.step(2);
  const Vec3 zAxis = axisRot * Vec3::forward();
  // The expected torque is the projection on the axis object's z direction, halved. The parts
  // across that axis must vanish.
  const Vec3 world = zAxis * (0.5f * dot(ref.pt->Torque, zAxis));
  // Makes sure that there is something to compare; with a zero projection the two checks below
  // would pass for a tracker that does nothing.
  EXPECT_GT(world.magnitude(), 1.0f);
  expectVec(m.pt->Torque, tracking::toFrame(bodyRot, world), 1e-3f);
  expectVec(m.rb->angularVelocity(), world * kH, 1e-4f);
}

// With Local set, the error is the difference of local positions, but the body needs a world-space
// force. The parent is turned by 90 degrees so that leaving out the conversion would push the body
// in a clearly wrong direction.
TEST(PositionTracker, LocalModeMeasuresInParentSpaceUnderAMovingParent) {
  rig::Rig r;
  GameObject& parent = r.point("Rig", {0, 1, 0}, Quat::angleAxis(90, Vec3::up()));
  GameObject& g = r.point("Body", {}, Quat::identity(), &parent.transform());
  Rigidbody& rb = r.body(g);
  auto& pt = g.addComponent<PositionTracker>();
  GameObject& target = r.point("Target", {0.3f, 0, 0.2f}, Quat::angleAxis(40, Vec3::up()), &parent.transform());
  pt.TransTarget = &target.transform();
  pt.Local = true;
  r.step(2);
  // The force is turned from the parent's frame into world space: it points at the target.
  const Vec3 toTarget = target.transform().position() - g.transform().position();
  expectVec(pt.Force.normalized(), toTarget.normalized(), 1e-3f, "force direction");
  expectVec(pt.PositionError, {0.3f, 0, 0.2f}, 1e-3f, "local error");
  for (int i = 0; i < 540; ++i) {
    const float t = static_cast<float>(i) * kH;
    // At t = 0 this equals the starting pose, so the parent does not jump. Over 6 s it then moves
    // 2.4 m and turns another 30 degrees.
    parent.transform().setPositionAndRotation({0.4f * t, 1, 0}, Quat::angleAxis(90 + 5.0f * t, Vec3::up()));
    r.step();
  }
  expectVec(g.transform().localPosition(), target.transform().localPosition(), 0.01f, "settled in parent space");
  EXPECT_LT(Quat::angle(g.transform().localRotation(), target.transform().localRotation()), 2.0f);
  EXPECT_TRUE(allFinite(rb));
}

TEST(PositionTracker, ActiveToggleGivesOneQuietStep) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.2f, 0, 0}, Quat::angleAxis(30, Vec3::right()));
  r.step(2);
  a.pt->Active = false;
  r.step();
  // The baseline is read after one inactive step; a further inactive step must leave both
  // velocities as they are.
  const Vec3 v = a.rb->velocity(), w = a.rb->angularVelocity();
  const Vec3 f = a.pt->Force;
  r.step();
  expectVec(a.rb->velocity(), v, 1e-6f, "idle");
  EXPECT_EQ(a.pt->Force, f) << "idle keeps the last read-back";
  a.pt->Active = true;
  // The body has coasted while idle, so its error has changed by more than one step's worth. The
  // quiet step records the new error first; otherwise that whole change would count as a single
  // step's derivative.
  r.step();
  expectVec(a.rb->velocity(), v, 1e-6f, "quiet step on reactivation");
  expectVec(a.rb->angularVelocity(), w, 1e-6f, "quiet step on reactivation");
  r.step();
  EXPECT_GT((a.rb->velocity() - v).magnitude(), 1e-3f) << "resumes";
  EXPECT_GT((a.rb->angularVelocity() - w).magnitude(), 1e-3f) << "resumes";
}

TEST(PositionTracker, ResetTrackerGivesOneQuietStep) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.2f, 0, 0}, Quat::identity());
  r.step(3);
  const Vec3 v = a.rb->velocity();
  // Arms the controllers by hand, with the same effect as a snap or a reactivation: the next step
  // records the error and applies nothing.
  a.pt->ResetTracker();
  r.step();
  expectVec(a.rb->velocity(), v, 1e-6f);
  r.step();
  EXPECT_GT((a.rb->velocity() - v).magnitude(), 1e-3f);
}

TEST(PositionTracker, TrackRotationOffStillUpdatesTorqueAndResumesWithoutReset) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {}, Quat::angleAxis(10, Vec3::up()));
  // This switch differs from Active: it holds back the torque but lets the rotation controller run
  // on, so its last error stays current.
  a.pt->TrackRotation = false;
  r.step(2);
  const Vec3 t1 = a.pt->Torque;
  EXPECT_GT(t1.y, 1.0f);
  a.target->transform().setRotation(Quat::angleAxis(20, Vec3::up()));
  r.step();
  // The body has not turned, so the error doubles from 10 to 20 degrees, and the jump adds a
  // derivative of 0.1 * 10 * 90 = 90.
  EXPECT_GT(a.pt->Torque.y, t1.y) << "Torque follows the error";
  expectVec(a.rb->angularVelocity(), {}, 1e-6f, "nothing applied");
  a.pt->TrackRotation = true;
  // No quiet step is needed here, because the controller kept recording errors while the switch
  // was off.
  r.step();
  expectVec(a.rb->angularVelocity(), a.pt->Torque * kH, 1e-4f, "applied at once");
  EXPECT_GT(a.rb->angularVelocity().y, 1e-3f);
}

// A zero (initial) or non-finite compared orientation is "no rotation error": no torque, no
// NaN, the force still works; a usable value written later resumes after one quiet step.
TEST(PositionTracker, UnusableManualQuaternionAppliesNoTorque) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Four ways to be unusable: all zero, a NaN, an infinity, and a value so small that its squared
  // length underflows to zero in float, so it cannot be normalized.
  const Quat cases[] = {{0, 0, 0, 0}, {nan, 0, 0, 1}, {0, inf, 0, 1}, {1e-30f, 0, 0, 0}};
  for (const Quat& q : cases) {
    rig::Rig r;
    Tracked a = make(r, {}, Quat::identity(), {0.2f, 0, 0}, Quat::angleAxis(45, Vec3::up()));
    // The manual quaternion takes the place of the body's orientation in the comparison, not of
    // the target's. The identity written later therefore gives an error of 45 degrees and a turn
    // about +y.
    a.pt->manualSetQuaternion = true;
    a.pt->targetQuaternion = q;
    r.step(5);
    EXPECT_EQ(a.pt->Torque, Vec3{});
    expectVec(a.rb->angularVelocity(), {}, 1e-7f, "no torque");
    EXPECT_GT(a.rb->velocity().x, 1e-3f) << "the force is unaffected";
    EXPECT_TRUE(allFinite(*a.rb));
    a.pt->targetQuaternion = Quat::identity();
    r.step();
    // The rotation controller has been kept armed while the quaternion was unusable, so the first
    // real error is recorded without a kick. The position controller is not held back by this.
    expectVec(a.rb->angularVelocity(), {}, 1e-7f, "first usable step primes the controller");
    r.step();
    EXPECT_GT(a.rb->angularVelocity().y, 1e-3f) << "then turns towards the target";
    EXPECT_TRUE(allFinite(*a.rb));
  }
}

TEST(PositionTracker, NearIdentityErrorsAreExactAndFinite) {
  struct Case { Quat target; float expectedX; };
  const Case cases[] = {
      {Quat::angleAxis(0.01f, Vec3::right()), 0.5f * 0.01f},  // acos of w would round this to 0
      {Quat::angleAxis(0.001f, Vec3::right()), 0.5f * 0.001f},
      {Quat{0, 0, 0, -1}, 0.0f},  // the other sign of identity
  };
  for (const Case& c : cases) {
    rig::Rig r;
    Tracked a = make(r, {}, Quat::identity(), {}, c.target);
    r.step(2);
    // For 0.01 degrees P is 0.01 and p is 0.005; the boost of 7e-8 disappears in the tolerance.
    // The small absolute part of the tolerance is there for the row that expects zero.
    EXPECT_NEAR(a.pt->Torque.x, c.expectedX, 0.02f * c.expectedX + 1e-7f);
    EXPECT_NEAR(a.pt->Torque.y, 0.0f, 1e-6f);
    EXPECT_TRUE(allFinite(*a.rb));
  }
}

TEST(PositionTracker, NonFiniteTargetNeverReachesTheBody) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.2f, 0, 0}, Quat::identity());
  r.step(2);
  // The bad value enters through the gain, with the target left as it is. Infinity times the x
  // error is infinite, and times the zero errors on y and z it is NaN, so both kinds reach the
  // controller.
  a.pt->PositionProportional = std::numeric_limits<float>::infinity();
  r.step(3);
  EXPECT_TRUE(allFinite(*a.rb));
  a.pt->PositionProportional = 100;
  r.step(3);
  EXPECT_TRUE(allFinite(*a.rb));
  // A NaN kept in the controller's stored terms would spoil later steps even with a usable gain,
  // so a finite force shows that the state has been renewed.
  EXPECT_TRUE(a.pt->Force.isFinite()) << "the controller recovered";
}

TEST(PositionTracker, DerivativeUsesTheStepLengthOfEachCall) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.2f, 0, 0}, Quat::identity());
  r.step(3);
  r.world.time().setFixedDeltaTime(1.0f / 45.0f);
  // Copied before the step, because the step overwrites lastE with its own error.
  const Vec3 lastE = a.pt->positionPD.lastE;
  r.step();
  // The factor is the derivative gain 10 divided by the new step length, so 450 here and 1200
  // below. A step length kept from earlier steps would give 900.
  expectVec(a.pt->positionPD.d, (a.pt->PositionError - lastE) * (10.0f * 45.0f), 1e-3f, "d at 1/45 s");
  r.world.time().setFixedDeltaTime(1.0f / 120.0f);
  const Vec3 lastE2 = a.pt->positionPD.lastE;
  r.step();
  expectVec(a.pt->positionPD.d, (a.pt->PositionError - lastE2) * (10.0f * 120.0f), 1e-3f, "d at 1/120 s");
}

TEST(PositionTracker, MassRelativeScalesForceAndRotationGain) {
  rig::Rig r;
  const Quat turned = Quat::angleAxis(10, Vec3::up());
  Tracked plain = make(r, {}, Quat::identity(), {0.1f, 0, 0}, turned, 4.0f);
  Tracked rel = make(r, {10, 0, 0}, Quat::identity(), {0.1f, 0, 0}, turned, 4.0f);
  rel.pt->massRelative = true;
  r.step(2);
  // The force is scaled as a whole, after shaping, so mass 4 gives exactly four times the force
  // and the same change of velocity as mass 1 under the plain force.
  expectVec(rel.pt->Force, plain.pt->Force * 4.0f, 1e-3f);
  expectVec(rel.rb->velocity(), plain.pt->Force * kH, 1e-5f, "same acceleration for any mass");
  // pk = 4 per degree: P = 40, p = 20 + 0.0007*1600 (the derivative is zero in this step).
  EXPECT_NEAR(rel.pt->Torque.y, 20.0f + 0.0007f * 1600.0f, 1e-3f);
  // The rotation gain is scaled before shaping, so the torque is not simply four times as large:
  // the linear half grows from 5 to 20, the quadratic boost sixteenfold from 0.07 to 1.12.
  EXPECT_NEAR(plain.pt->Torque.y, 5.0f + 0.0007f * 100.0f, 1e-4f);
}

TEST(PositionTracker, TensorForcesTheInertiaEveryStep) {
  struct Case { float tensor; Vec3 expected; };
  // Zero and negative values mean that nothing is forced, so the body keeps the (1, 1, 1) it had.
  const Case cases[] = {{2.5f, {2.5f, 2.5f, 2.5f}}, {0, {1, 1, 1}}, {-1, {1, 1, 1}}};
  for (const Case& c : cases) {
    rig::Rig r;
    Tracked a = make(r, {}, Quat::identity(), {0.1f, 0, 0}, Quat::identity());
    a.pt->Tensor = c.tensor;
    r.step();
    expectVec(a.rb->inertiaTensor(), c.expected, 1e-6f, "tensor " + std::to_string(c.tensor));
    // Stands for other code changing the inertia between steps. A positive Tensor is written again
    // in the next step, so such a change does not last.
    a.rb->setInertiaTensor({7, 7, 7});
    r.step();
    if (c.tensor > 0) expectVec(a.rb->inertiaTensor(), c.expected, 1e-6f, "forced again");
  }
}

// A tracker that forces its Tensor keeps the body's own inertia and gives it back when it is
// destroyed, whichever of two forcing trackers came first or went first; a tracker that is only
// disabled leaves the forced value (limp ragdoll bones keep theirs).
TEST(PositionTracker, ADestroyedTrackerGivesTheBodyItsOwnInertiaBack) {
  struct Case {
    const char* name;
    bool ownAutomatic;     // the body's own inertia: its collider's, else (1, 1, 1) set on it
    bool second;           // a second tracker forces 0.3 from a few steps after the first (0.1)
    bool secondGoesFirst;  // destroyed in that order, a step apart
    bool disableOnly;      // the first tracker is disabled instead
  };
  const Case cases[] = {
      {"one, automatic", true, false, false, false},
      {"one, set", false, false, false, false},
      {"two, first goes first", true, true, false, false},
      {"two, second goes first", false, true, true, false},
      {"disabled", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig::Rig r;
    Tracked a = make(r, {}, Quat::identity(), {0.1f, 0, 0}, Quat::identity());
    if (c.ownAutomatic) a.rb->resetInertiaTensor();
    // Noted before a tracker has forced anything; this is the value that has to come back at the
    // end.
    const Vec3 own = a.rb->inertiaTensor();
    a.pt->Tensor = 0.1f;
    r.step(3);
    PositionTracker* second = nullptr;
    if (c.second) {
      // The second tracker finds a body already forced to 0.1. If it took that for the body's own
      // inertia, 0.1 would remain after both are gone.
      second = &a.obj->addComponent<PositionTracker>();
      second->TransTarget = &a.target->transform();
      second->Tensor = 0.3f;
      r.step(3);
    }
    ASSERT_FALSE(a.rb->automaticInertiaTensor());
    expectVec(a.rb->inertiaTensor(), Vec3{1, 1, 1} * (c.second ? 0.3f : 0.1f), 1e-6f, "forced");
    if (c.disableOnly) {
      a.pt->setEnabled(false);
      r.step();
      expectVec(a.rb->inertiaTensor(), {0.1f, 0.1f, 0.1f}, 1e-6f, "disabled: still forced");
      continue;
    }
    for (PositionTracker* t : c.secondGoesFirst ? std::vector{second, a.pt} : std::vector{a.pt, second}) {
      // With a single tracker the second pointer is null, and the list still holds it.
      if (!t) continue;
      r.world.scene().destroy(t);
      // The step between the two removals lets the remaining tracker act once alone. The body's
      // own inertia must survive that and return when the last tracker goes.
      r.step();
    }
    // Giving back the numbers is not enough: a body that computed its inertia from its collider
    // must also be automatic again, or later collider changes would no longer count.
    EXPECT_EQ(a.rb->automaticInertiaTensor(), c.ownAutomatic);
    expectVec(a.rb->inertiaTensor(), own, 1e-7f, "own");
  }
}

TEST(PositionTracker, FindsARigidBodyAddedLater) {
  rig::Rig r;
  GameObject& g = r.point("Body", {});
  auto& pt = g.addComponent<PositionTracker>();
  GameObject& t = r.point("Target", {0.2f, 0, 0});
  pt.TransTarget = &t.transform();
  r.step(2);
  EXPECT_EQ(pt.Force, Vec3{}) << "no body: skipped";
  Rigidbody& rb = r.body(g);
  // The first of these steps finds the body and is quiet, the second applies a force. The tracker
  // fills in rigid by itself.
  r.step(2);
  EXPECT_EQ(pt.rigid.get(), &rb);
  EXPECT_GT(rb.velocity().x, 1e-3f);
}

TEST(PositionTracker, InItTuningOverloads) {
  rig::Rig r;
  GameObject& g = r.point("Body", {});
  auto& pt = g.addComponent<PositionTracker>();
  Transform& oldT = r.point("Old", {}).transform();
  Transform& newT = r.point("New", {}).transform();
  Transform& grip = r.point("Grip", {}).transform();
  PDTuning withTarget(1, 2, 3, 4);
  withTarget.TransTraget = &newT;
  const PDTuning bare(5, 6, 7, 8);

  // p0 is the first of four consecutive gains, so the others are expected as p0 + 1, p0 + 2 and p0
  // + 3.
  struct Case { const char* name; int overload; const PDTuning* temp; Transform* expectTarget; Transform* expectAttach; float p0; };
  const Case cases[] = {
      {"adopts TransTraget when set", 1, &withTarget, &newT, nullptr, 1},
      {"keeps the target when TransTraget is empty", 1, &bare, &oldT, nullptr, 5},
      {"explicit target, also empty", 2, &withTarget, nullptr, nullptr, 1},
      {"target and attach", 3, &bare, &newT, &grip, 5},
  };
  for (const Case& c : cases) {
    // Put back for each case, since the calls change the same tracker and a kept target can be
    // told from an adopted one only if it starts as Old.
    pt.TransTarget = &oldT;
    pt.Attach = nullptr;
    // The overloads treat empty differently: without a target argument an empty TransTraget keeps
    // the current target, while an explicit null clears it, even if the tuning carries one.
    if (c.overload == 1) pt.InItTuning(*c.temp);
    else if (c.overload == 2) pt.InItTuning(*c.temp, nullptr);
    else pt.InItTuning(*c.temp, &newT, &grip);
    EXPECT_EQ(pt.TransTarget.get(), c.expectTarget) << c.name;
    EXPECT_EQ(pt.Attach.get(), c.expectAttach) << c.name;
    EXPECT_EQ(pt.PositionProportional, c.p0) << c.name;
    EXPECT_EQ(pt.PositionDerivative, c.p0 + 1) << c.name;
    EXPECT_EQ(pt.RotationProportional, c.p0 + 2) << c.name;
    EXPECT_EQ(pt.RotationDerivative, c.p0 + 3) << c.name;
  }
}

TEST(PositionTracker, MissingTargetKeepsTheLastReadBack) {
  rig::Rig r;
  Tracked a = make(r, {}, Quat::identity(), {0.2f, 0, 0}, Quat::angleAxis(20, Vec3::up()));
  r.step(2);
  const Vec3 f = a.pt->Force, t = a.pt->Torque, e = a.pt->PositionError;
  // The target object is gone at once, so a.target must not be used from here on. The tracker's
  // own reference has to read as empty.
  r.world.scene().destroyImmediate(a.target);
  const Vec3 v = a.rb->velocity();
  r.step(2);
  EXPECT_EQ(a.pt->Force, f);
  EXPECT_EQ(a.pt->Torque, t);
  EXPECT_EQ(a.pt->PositionError, e);
  // The body coasts on: a tracker without a target neither pushes nor brakes it, and the values
  // read back stay those of the last tracked step.
  expectVec(a.rb->velocity(), v, 1e-6f);
}

}  // namespace
