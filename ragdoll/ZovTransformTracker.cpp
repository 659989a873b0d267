#include "ragdoll/ZovTransformTracker.h"

#include "core/TrackingMath.h"
#include "engine/math/RotationError.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace ZovRagdoll {

using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

ZovTransformTracker::ZovTransformTracker() : tuning(std::make_shared<TransformTrackerTuning>()) {}

void ZovTransformTracker::Setup() {
  if (!target) target = &transform();
  positionPD = PDController{};
  rotationPD = PDController{};
  if (!tuning) tuning = std::make_shared<TransformTrackerTuning>();
  rb = gameObject().getComponent<Rigidbody>();
}

void ZovTransformTracker::onFirstUpdate() { Setup(); }

void ZovTransformTracker::onPhysicsStep() {
  if (!rb) rb = gameObject().getComponent<Rigidbody>();
  UpdateTracker();
}

void ZovTransformTracker::ResetTracker() {
  positionPD.ResetController();
  rotationPD.ResetController();
}

void ZovTransformTracker::UpdateDebug() {
  engine::Log& log = world().log();
  if (!source) log.info("Source is not set!");
  if (!rb) log.info("Target Rigidbody is not set!");
  if (!tuning) log.info("Tuning is not set!");
}

void ZovTransformTracker::snapToSource(Transform& tracked) {
  // The tracked point (the attach point, when there is one) lands on the source: moving only
  // the body's origin onto it would leave an attach point further off than maxError, and the
  // limit would trip again on every step with the controllers re-armed each time.
  const Vec3 offset = source->position() - tracked.position();
  if (!offset.isFinite()) return;
  transform().setPosition(transform().position() + offset);
  ResetTracker();
}

void ZovTransformTracker::UpdateTracker() {
  if (lastActive != isActive) ResetTracker();
  lastActive = isActive;
  Rigidbody* body = rb.get();
  Transform* src = source.get();
  if (src && isActive && body && tuning) {
    TransformTrackerTuning& t = *tuning;
    if (t.tensor != 0 && std::isfinite(t.tensor)) {
      const Vec3 diag{t.tensor, t.tensor, t.tensor};
      if (body->inertiaTensor() != diag) body->setInertiaTensor(diag);
    }
    // NaN counts as no strength.
    t.multiply = t.multiply > 0 ? std::min(t.multiply, 1.0f) : 0.0f;
    const float multiply = t.multiply;
    const float h = world().time().fixedDeltaTime();
    Transform& self = transform();
    Transform* const parent = self.parent();
    Transform* const att = attach.get();
    Transform& tracked = att ? *att : self;
    const bool local = t.local;

    // Counter-bodies still present share the reaction equally.
    int counters = 0;
    for (const engine::Ref<Rigidbody>& c : counterbodies)
      if (c && c.get() != body) ++counters;
    const float share = counters > 0 ? 1.0f / static_cast<float>(counters) : 0.0f;

    // --- position ---
    positionError = local ? src->localPosition() - tracked.localPosition() : src->position() - tracked.position();
    Vec3 f = positionPD.CalculatePD(positionError, t.positionProportional, t.positionDerivative, h);
    if (t.massRelative) f = f * body->mass();
    if (!t.linearX || !t.linearY || !t.linearZ) {
      const Quat r = self.rotation();
      f = tracking::fromFrame(r, tracking::maskAxes(tracking::toFrame(r, f), t.linearX, t.linearY, t.linearZ));
    }
    // In local mode the strength is applied here and once more below: the force scales with
    // multiply squared there, with multiply in world mode.
    if (local) f = parent ? parent->rotation() * (f * multiply) : f * multiply;
    f = f * multiply;
    force = f;
    if (t.trackPosition) {
      if (!f.isFinite()) {
        positionPD.ResetController();  // bad input must not reach the bodies; re-prime after
      } else if (f != Vec3{}) {
        if (att) body->addForceAtPosition(f, att->position());
        else body->addForce(f);
        for (const engine::Ref<Rigidbody>& c : counterbodies)
          if (c && c.get() != body) c->addForce(f * -share);
      }
      if (t.maxError > 0 && positionError.magnitude() > t.maxError) snapToSource(tracked);
    }

    // --- rotation (read after a snap, which only moves the body) ---
    targetQuaternion = local ? tracked.localRotation() : tracked.rotation();
    const Quat rs = local ? src->localRotation() : src->rotation();
    Vec3 err;
    engine::rotationErrorDegrees(rs, targetQuaternion, err);  // the short way, within +-180
    if (local && parent) err = parent->rotation() * err;
    rotationError = err;
    const float kp = t.massRelative ? t.rotationProportional * body->mass() : t.rotationProportional;
    Vec3 tq = rotationPD.CalculatePD(err, kp, t.rotationDerivative, h);
    if (t.trackRotation) {
      if (const Transform* axis = t.ignoreTransformAxis.get()) {
        const Quat r = axis->rotation();
        tq = tracking::fromFrame(r, {0, 0, 0.5f * tracking::toFrame(r, tq).z});
      }
      const Quat own = self.rotation();
      if (att) {
        const Quat a = att->rotation();
        tq = tracking::fromFrame(a, tracking::maskAxes(tracking::toFrame(a, tq), t.rotX, t.rotY, t.rotZ));
        tq = tracking::toFrame(own, tq);
      } else {
        tq = tracking::maskAxes(tracking::toFrame(own, tq), t.rotX, t.rotY, t.rotZ);
      }
      torque = tq;
      if (!tq.isFinite()) {
        rotationPD.ResetController();
      } else if (tq.magnitude() > 0) {
        // The counter-torque carries the same strength as the body's torque: unscaled, a weak
        // or switched-off bone (multiply 0 while a get-up ramps in) would still spin the
        // counter-bodies and add angular momentum to the character.
        const Vec3 reaction = tracking::fromFrame(own, tq) * (-share * multiply);
        for (const engine::Ref<Rigidbody>& c : counterbodies)
          if (c && c.get() != body) c->addTorque(reaction);
        body->addRelativeTorque(tq * multiply);
      }
    } else {
      torque = tq;
    }
  }
  UpdateDebug();
}

void ZovTransformTracker::visit(engine::FieldVisitor& v) {
  v.field("target", target);
  v.field("source", source);
  v.field("attach", attach);
  v.field("counterbodies", counterbodies);
  if (tuning) v.field("tuning", *tuning);
  v.field("isActive", isActive);
  v.state("lastActive", lastActive);
  v.field("rb", rb);
  v.state("targetQuaternion", targetQuaternion);
  v.state("positionError", positionError);
  v.state("rotationError", rotationError);
  v.state("positionPD", positionPD);
  v.state("rotationPD", rotationPD);
  v.state("force", force);
  v.state("torque", torque);
  v.method("Setup", this, &ZovTransformTracker::Setup);
  v.method("ResetTracker", this, &ZovTransformTracker::ResetTracker);
}

}  // namespace ZovRagdoll
