/*
 * Balances a body on a sphere with a PID loop that switches between two states. While active, each
 * step shifts the target, measures the tilt and applies a torque; too large an error ends this
 * state. While inactive, each step holds the sphere's spin, the controller and the target at zero
 * until the parent is nearly upright again.
 */
#include "ragdoll/BalanceBall.h"

#include "engine/math/Quat.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

#include <cmath>

using namespace engine;

namespace {

// Euler angle in [0, 360) to [-180, 180].
float wrap180(float deg) { return deg > 180.0f ? deg - 360.0f : deg; }

// (ex, ez) in degrees, wrapped.
void localTilt(const Transform& main, float& ex, float& ez) {
  const Vec3 e = main.localEulerAngles();
  ex = wrap180(e.x);
  ez = wrap180(e.z);
}

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

}  // namespace

void BalanceBall::visit(FieldVisitor& v) {
  v.field("maxError", maxError);
  v.field("active", active);
  v.field("p", p);
  v.field("i", i);
  v.field("d", d);
  v.state("error", error);
  v.state("target", target);
  v.field("isAngle", isAngle);
  v.state("pdController", pdController);
  v.field("rigid", rigid);
}

void BalanceBall::onFirstUpdate() {
  pdController = PIDController{};
  if (!rigid) rigid = gameObject().getComponent<Rigidbody>();
}

Vec3 BalanceBall::MeasuredTilt() const {
  const Transform* main = transform().parent();
  if (!main) return {};
  float ex = 0, ez = 0;
  localTilt(*main, ex, ez);
  // The cosine weakens large tilts: 20 degrees count as about 18.8, 60 degrees as 30, and 90
  // degrees as almost nothing.
  const Vec3 tilt{ex * std::fabs(std::cos(ex * kDegToRad)), 0, ez * std::fabs(std::cos(ez * kDegToRad))};
  return Quat::angleAxis(main->eulerAngles().y, Vec3::up()) * tilt;
}

void BalanceBall::onPhysicsStep() {
  Rigidbody* sphere = rigid.get();
  Transform* main = transform().parent();
  if (!sphere || !main) return;
  const Time& time = world().time();
  if (active) {
    const Vec3 w = sphere->angularVelocity();
    // The shift accumulates in target from step to step until SetTarget overwrites it.
    target.x += w.x * time.deltaTime() * kTargetDriftPerSpin;
    target.z += w.z * time.deltaTime() * kTargetDriftPerSpin;
    error = target - MeasuredTilt();
    const Vec3 u = pdController.CalculatePID(error, p, i, d, time);
    sphere->addTorque(-u);
    if (error.magnitude() > maxError) {
      // Clearing the flag sends the next step to the recovery part below, so the body is told to
      // go limp once per loss of balance.
      active = false;
      if (auto* body = main->gameObject().getComponent<ZovActiveRagdollPhysics>()) body->ActivatePhysicsTracker(false);
    }
    return;
  }
  sphere->setAngularVelocity({});
  pdController.ResetController();
  target = {};
  float ex = 0, ez = 0;
  localTilt(*main, ex, ez);
  // Uses the raw angles, because the weighted tilt of a body lying at 90 degrees is near zero and
  // would pass as upright.
  if (std::sqrt(ex * ex + ez * ez) < kRecoverAngle) {
    pdController.ResetController();
    active = true;
  }
}
