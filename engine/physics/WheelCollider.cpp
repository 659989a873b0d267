// The WheelCollider component and its tyre model: suspension, slip curves, drive and brake.
// Stepped by the wheel pass (WheelPass.cpp) in step 3 of PhysicsWorld::physicsStep.
#include "engine/physics/WheelCollider.h"

#include "engine/physics/PhysicsInternal.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

void WheelFrictionCurve::visit(FieldVisitor& v) {
  v.field("extremumSlip", extremumSlip);
  v.field("extremumValue", extremumValue);
  v.field("asymptoteSlip", asymptoteSlip);
  v.field("asymptoteValue", asymptoteValue);
  v.field("stiffness", stiffness);
}

float WheelFrictionCurve::evaluate(float slip) const {
  slip = std::fabs(slip);
  float v;
  if (slip <= extremumSlip)
    v = extremumSlip > 0 ? extremumValue * slip / extremumSlip : extremumValue;
  else if (slip < asymptoteSlip)
    v = extremumValue + (asymptoteValue - extremumValue) * (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
  else
    v = asymptoteValue;
  return v * stiffness;
}

void SuspensionSpring::visit(FieldVisitor& v) {
  v.field("spring", spring);
  v.field("damper", damper);
  v.field("targetPosition", targetPosition);
}

void WheelCollider::visit(FieldVisitor& v) {
  v.field("center", center);
  v.field("radius", radius);
  v.field("mass", mass);
  v.field("wheelDampingRate", wheelDampingRate);
  v.field("suspensionDistance", suspensionDistance);
  v.field("forceAppPointDistance", forceAppPointDistance);
  v.field("suspensionSpring", suspensionSpring);
  v.field("forwardFriction", forwardFriction);
  v.field("sidewaysFriction", sidewaysFriction);
  v.field("motorTorque", motorTorque);
  v.field("brakeTorque", brakeTorque);
  v.field("steerAngle", steerAngle);
}

PhysicsWorld* WheelCollider::physicsWorld() const { return scene().hasWorld() ? PhysicsWorld::get(world()) : nullptr; }

void WheelCollider::onEnable() {
  if (!scene().hasWorld()) return;
  if (PhysicsWorld* pw = PhysicsWorld::get(world())) pw->impl().addWheel(*this);
}
void WheelCollider::onDisable() {
  if (PhysicsWorld* pw = physicsWorld(); pw && registered_) pw->impl().removeWheel(*this);
  grounded_ = false;
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

float WheelCollider::rpm() const { return omega_ * 60.0f / (2.0f * 3.14159265f); }

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  const Vec3 up = t.up();
  position = t.transformPoint(center) - up * extension_;
  rotation = t.rotation() * Quat::angleAxis(steerAngle, Vec3::up()) * Quat::angleAxis(spinAngle_, Vec3::right());
}

void WheelCollider::step(PhysicsWorld& w, float h, int wheelsOnBody) {
  PhysicsWorld::Impl& m = w.impl();
  grounded_ = false;
  suspImpulse_ = tyreImpulse_ = Vec3{};
  ground_ = nullptr;
  const float r = std::max(radius, 1e-3f);
  const float travel = std::max(suspensionDistance, 0.0f);
  const float inertia = std::max(0.5f * mass * r * r, 1e-4f);
  const Transform& t = transform();
  const Vec3 up = t.up();
  const Vec3 top = t.transformPoint(center);
  btRigidBody* rb = body_ ? body_->physicsState().rb.get() : nullptr;
  const bool dynamic = rb && body_->physicsState().inWorld && !body_->isKinematic();

  RaycastHit hit;
  const bool onGround = m.wheelRay(top, -up, travel + r, body_, gameObject().layer(), hit);
  float driveTorque = motorTorque - wheelDampingRate * omega_;
  if (!onGround) {
    extension_ = travel;
    omega_ += driveTorque / inertia * h;
    const float brake = std::fabs(brakeTorque) / inertia * h;
    omega_ = std::fabs(omega_) <= brake ? 0 : omega_ - std::copysign(brake, omega_);
    spinAngle_ = std::fmod(spinAngle_ + omega_ * h * 57.29578f, 360.0f);
    return;
  }
  grounded_ = true;
  extension_ = std::clamp(hit.distance - r, 0.0f, travel);
  // The ground's normal, facing the wheel (a convex cast can report it either way round).
  const Vec3 n = dot(hit.normal, up) < 0 ? -hit.normal : hit.normal;
  const Vec3 contact = hit.point;
  hit_.point = contact;
  hit_.normal = n;
  hit_.collider = hit.collider;

  // Tyre directions on the ground plane.
  const Vec3 steered = Quat::angleAxis(steerAngle, up) * t.forward();
  Vec3 fwd = (steered - n * dot(steered, n));
  fwd = fwd.sqrMagnitude() > 1e-10f ? fwd.normalized() : t.forward();
  const Vec3 side = cross(n, fwd).normalized();
  hit_.forwardDir = fwd;
  hit_.sidewaysDir = side;

  if (!dynamic) {
    hit_.force = 0;
    return;
  }
  const btVector3 com = rb->getCenterOfMassPosition();
  auto pointVel = [&](const Vec3& p) {
    Vec3 v = fromBt(rb->getLinearVelocity() + rb->getAngularVelocity().cross(toBt(p) - com));
    if (hit.rigidbody) v -= hit.rigidbody->getPointVelocity(p);
    return v;
  };
  const float bodyMass = rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 0.0f;
  const float share = bodyMass / static_cast<float>(std::max(1, wheelsOnBody));
  const float g = static_cast<float>(std::fabs(dot(fromBt(rb->getGravity()), up)));

  // Suspension: the spring and damper work along the wheel's up axis (its travel), pushing
  // only; the ground passes that load on along its contact normal. Pushing along a tilted up
  // axis instead would leave a sideways part that no tyre grip answers for: a chassis parked
  // nose up would roll backwards on level ground.
  const float target = travel * (1.0f - std::clamp(suspensionSpring.targetPosition, 0.0f, 1.0f));
  const Vec3 vTop = pointVel(top);
  float f = share * g + suspensionSpring.spring * (target - extension_) - suspensionSpring.damper * dot(vTop, up);
  f = std::max(0.0f, f);
  hit_.force = f;
  suspImpulse_ = n * (f * h);
  suspPoint_ = top;

  // Tyre forces where the tyre meets the ground (raised by forceAppPointDistance).
  const Vec3 at = contact + up * forceAppPointDistance;
  const Vec3 vc = pointVel(contact);
  const float vLong = dot(vc, fwd), vSide = dot(vc, side);
  const float load = f;

  // Longitudinal: the wheel spins with motor and brake; grip turns spin slip into force.
  omega_ += driveTorque / inertia * h;
  const float brake = std::fabs(brakeTorque) / inertia * h;
  const float slipVel = omega_ * r - vLong;
  const float ref = std::max(std::max(std::fabs(vLong), std::fabs(omega_ * r)), 0.5f);
  hit_.forwardSlip = slipVel / ref;
  const btVector3 rxf = (toBt(at) - com).cross(toBt(fwd));
  const float invFwd = static_cast<float>(rb->getInvMass() + rxf.dot(rb->getInvInertiaTensorWorld() * rxf));
  const float fwdMass = invFwd > 0 ? 1.0f / invFwd / static_cast<float>(std::max(1, wheelsOnBody)) : share;
  const float meff = 1.0f / (1.0f / std::max(fwdMass, 1e-3f) + r * r / inertia);
  float fl = slipVel * meff / h;  // the force that would end the slip in one step
  const float maxL = forwardFriction.evaluate(hit_.forwardSlip) * load;
  fl = std::clamp(fl, -maxL, maxL);
  omega_ -= fl * r / inertia * h;
  omega_ = std::fabs(omega_) <= brake ? 0 : omega_ - std::copysign(brake, omega_);

  // Lateral: stop the sideways slide within the grip limit. The mass that slide carries is
  // the chassis' effective mass at the contact (its roll inertia included), shared by the wheels.
  hit_.sidewaysSlip = vSide / std::max(std::fabs(vLong), 0.5f);
  const btVector3 rc = toBt(at) - com;
  const btVector3 rxs = rc.cross(toBt(side));
  const float invSide = static_cast<float>(rb->getInvMass() + rxs.dot(rb->getInvInertiaTensorWorld() * rxs));
  const float sideMass = invSide > 0 ? 1.0f / invSide / static_cast<float>(std::max(1, wheelsOnBody)) : 0.0f;
  float fs = -vSide * sideMass / h;
  const float maxS = sidewaysFriction.evaluate(hit_.sidewaysSlip) * load;
  fs = std::clamp(fs, -maxS, maxS);

  tyreImpulse_ = (fwd * fl + side * fs) * h;
  tyrePoint_ = at;
  ground_ = hit.rigidbody;
  spinAngle_ = std::fmod(spinAngle_ + omega_ * h * 57.29578f, 360.0f);
}

void WheelCollider::applyImpulses() {
  if (!grounded_ || !body_) return;
  btRigidBody* rb = body_->physicsState().rb.get();
  if (!rb || body_->isKinematic()) return;
  const btVector3 com = rb->getCenterOfMassPosition();
  rb->applyImpulse(toBt(suspImpulse_), toBt(suspPoint_) - com);
  rb->applyImpulse(toBt(tyreImpulse_), toBt(tyrePoint_) - com);
  rb->activate();
  if (ground_) {
    if (btRigidBody* other = ground_->physicsState().rb.get(); other && !ground_->isKinematic() && ground_ != body_) {
      const btVector3 c = other->getCenterOfMassPosition();
      other->applyImpulse(toBt(-suspImpulse_), toBt(hit_.point) - c);
      other->applyImpulse(toBt(-tyreImpulse_), toBt(tyrePoint_) - c);
      other->activate();
    }
  }
}

}  // namespace engine
