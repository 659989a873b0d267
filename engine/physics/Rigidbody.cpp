// The Rigidbody component: settings, velocities, mass properties and pushes. Not a pass of the
// step: pushes are queued (ForceAccumulator) for force application, and setting changes mark
// the body for rebuilding by flush (BodyBuilding.cpp).
#include "engine/physics/Rigidbody.h"

#include "engine/math/MathUtil.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

using physics_detail::BodyState;
using physics_detail::fromBt;
using physics_detail::toBt;

// The state exists for the component's whole life, so the methods below dereference state_ without
// a null check; what varies is whether its world and rb are set.
Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) { state_->actor.kind = physics_detail::ActorKind::Body; }
// Defaulted here rather than in the header, where BodyState is only forward-declared and
// unique_ptr could not delete it.
Rigidbody::~Rigidbody() = default;

// The visitor gets the members themselves, so values it writes bypass the setters' clamping;
// checkFields tests the ranges instead.
void Rigidbody::visit(FieldVisitor& v) {
  v.field("mass", mass_);
  v.field("drag", drag_);
  v.field("angularDrag", angularDrag_);
  v.field("useGravity", useGravity_);
  v.field("isKinematic", isKinematic_);
  v.field("constraints", constraints_);
  v.field("automaticCenterOfMass", automaticCenterOfMass_);
  v.field("centerOfMass", centerOfMass_);
  v.field("automaticInertiaTensor", automaticInertiaTensor_);
  v.field("inertiaTensor", inertiaTensor_);
  v.field("inertiaTensorRotation", inertiaTensorRotation_);
  v.field("maxAngularVelocity", maxAngularVelocity_);
  v.field("maxDepenetrationVelocity", maxDepenetrationVelocity_);
  v.field("solverIterations", solverIterations_);
  v.field("solverVelocityIterations", solverVelocityIterations_);
  // The labels follow the enumerators' order, so a new mode must be added at the same place in
  // both.
  v.field("collisionDetectionMode", collisionDetectionMode_,
          {"Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative"});
  v.field("interpolation", interpolation_, {"None", "Interpolate", "Extrapolate"});
}

// The world the body is registered with wins; otherwise it is looked up through the scene, giving
// null when the scene has no world.
PhysicsWorld* Rigidbody::physicsWorld() const {
  if (state_->world) return &state_->world->owner;
  return scene().hasWorld() ? PhysicsWorld::get(world()) : nullptr;
}

void Rigidbody::onEnable() {
  if (!scene().hasWorld()) return;
  if (PhysicsWorld* pw = PhysicsWorld::get(world())) pw->impl().addBody(*this);
}

void Rigidbody::onDisable() {
  if (state_->world) state_->world->removeBody(*this);
}

// The argument is ignored. With no physics world there is nothing to mark, and the new value
// simply stays in its field.
void Rigidbody::changed(int) {
  if (state_->world) state_->world->markBodyDirty(*this);
}

void Rigidbody::setMass(float kg) {
  // Written as a negated test so that NaN, which fails every comparison, also ends up at the
  // minimum.
  if (!(kg >= 1e-7f)) kg = 1e-7f;
  if (kg == mass_) return;
  mass_ = kg;
  changed(0);
}

void Rigidbody::setDrag(float d) {
  // The order of arguments matters: std::max returns its first one when the comparison fails, so
  // NaN becomes 0.
  drag_ = std::max(0.0f, d);
  state_->dampingDirty = true;
}
void Rigidbody::setAngularDrag(float d) {
  angularDrag_ = std::max(0.0f, d);
  state_->dampingDirty = true;
}

void Rigidbody::setUseGravity(bool g) {
  if (g == useGravity_) return;
  useGravity_ = g;
  // A live body is updated in place without a rebuild, and woken because Bullet does not apply
  // gravity to a sleeping one.
  if (btRigidBody* rb = state_->rb.get(); rb && state_->world) {
    rb->setGravity(g ? toBt(state_->world->gravity) : btVector3(0, 0, 0));
    rb->activate(true);
  }
}

void Rigidbody::setIsKinematic(bool k) {
  if (k == isKinematic_) return;
  isKinematic_ = k;
  BodyState& s = *state_;
  // Pushes, move targets and parked velocities belong to the mode being left; kept, they would
  // carry over into the new one.
  pushes_.clear();
  s.hasMoveTarget = s.hasMoveRotation = false;
  s.pendingVelocity = s.pendingAngularVelocity = Vec3{};
  changed(0);
}

void Rigidbody::setConstraints(int flags) {
  // The mask keeps bits 2 to 64 and drops the rest: 131 (128 + 2 + 1) becomes 2, FreezePositionX.
  constraints_ = flags & FreezeAll;
  if (btRigidBody* rb = state_->rb.get()) {
    // A factor of 0 stops Bullet's forces and impulses along that world axis: FreezePositionY
    // alone gives (1, 0, 1).
    rb->setLinearFactor(btVector3((constraints_ & FreezePositionX) ? 0 : 1, (constraints_ & FreezePositionY) ? 0 : 1,
                                  (constraints_ & FreezePositionZ) ? 0 : 1));
    rb->setAngularFactor(btVector3((constraints_ & FreezeRotationX) ? 0 : 1, (constraints_ & FreezeRotationY) ? 0 : 1,
                                   (constraints_ & FreezeRotationZ) ? 0 : 1));
  }
}

Vec3 Rigidbody::velocity() const {
  if (btRigidBody* rb = state_->rb.get(); rb && state_->world) return fromBt(rb->getLinearVelocity());
  return state_->pendingVelocity;
}
void Rigidbody::setVelocity(const Vec3& v) {
  if (!v.isFinite() || isKinematic_) return;
  // A body waiting for a rebuild takes the other branch, which parks the value in the state.
  if (btRigidBody* rb = state_->rb.get(); rb && state_->world && !state_->dirty) {
    rb->setLinearVelocity(toBt(v));
    rb->activate(true);
  } else {
    state_->pendingVelocity = v;
    // velocity() reads Bullet whenever the body is in a world, even while dirty, so the value goes
    // there too and reads back at once.
    if (rb) rb->setLinearVelocity(toBt(v));
  }
}
Vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* rb = state_->rb.get(); rb && state_->world) return fromBt(rb->getAngularVelocity());
  return state_->pendingAngularVelocity;
}
void Rigidbody::setAngularVelocity(const Vec3& w) {
  if (!w.isFinite() || isKinematic_) return;
  if (btRigidBody* rb = state_->rb.get(); rb && state_->world && !state_->dirty) {
    rb->setAngularVelocity(toBt(w));
    rb->activate(true);
  } else {
    state_->pendingAngularVelocity = w;
    if (rb) rb->setAngularVelocity(toBt(w));
  }
}

// In automatic mode this getter can do real work: it flushes pending rebuilds first, so the result
// reflects collider and setting changes made since the last step.
Vec3 Rigidbody::centerOfMass() const {
  if (!automaticCenterOfMass_) return centerOfMass_;
  if (state_->world) state_->world->flush();
  return state_->autoCom;
}
void Rigidbody::setCenterOfMass(const Vec3& c) {
  if (!c.isFinite()) return;
  // An equal value is skipped only in manual mode; in automatic mode the call must still switch
  // the mode.
  if (!automaticCenterOfMass_ && c == centerOfMass_) return;
  automaticCenterOfMass_ = false;
  centerOfMass_ = c;
  changed(0);
}
void Rigidbody::resetCenterOfMass() {
  if (automaticCenterOfMass_) return;
  automaticCenterOfMass_ = true;
  changed(0);
}
Vec3 Rigidbody::inertiaTensor() const {
  if (!automaticInertiaTensor_) return inertiaTensor_;
  if (state_->world) state_->world->flush();
  return state_->autoInertia;
}
void Rigidbody::setInertiaTensor(const Vec3& d) {
  if (!d.isFinite()) return;
  // One flag covers both moments and rotation, so the automatic rotation is copied before the flag
  // clears; afterwards the getter would return the old stored field.
  if (automaticInertiaTensor_) inertiaTensorRotation_ = inertiaTensorRotation();
  automaticInertiaTensor_ = false;
  // The floor keeps each moment invertible: (0, 2, 3) is stored as (1e-9, 2, 3).
  inertiaTensor_ = {std::max(d.x, 1e-9f), std::max(d.y, 1e-9f), std::max(d.z, 1e-9f)};
  changed(0);
}
void Rigidbody::resetInertiaTensor() {
  if (automaticInertiaTensor_) return;
  automaticInertiaTensor_ = true;
  changed(0);
}
Quat Rigidbody::inertiaTensorRotation() const {
  if (!automaticInertiaTensor_) return inertiaTensorRotation_;
  if (state_->world) state_->world->flush();
  return state_->autoInertiaRotation;
}
void Rigidbody::setInertiaTensorRotation(const Quat& q) {
  if (!q.isFinite() || q.isZero()) return;
  // The mirror of setInertiaTensor: the automatic moments are saved while the getter still returns
  // them.
  if (automaticInertiaTensor_) inertiaTensor_ = inertiaTensor();
  automaticInertiaTensor_ = false;
  inertiaTensorRotation_ = q.normalized();
  changed(0);
}

void Rigidbody::setMaxAngularVelocity(float w) {
  maxAngularVelocity_ = std::max(0.0f, w);
  // ZovDynamicsWorld::integrateTransforms reads this copy in the actor, so the new cap needs no
  // rebuild.
  state_->actor.maxAngularVelocity = maxAngularVelocity_;
  // The world's value must not exceed any body's cap, since integrateTransforms skips slower
  // bodies without reading their own. It is only lowered here: from 7, a cap of 3 makes it 3, and
  // raising that body to 10 leaves 3, which costs only extra checks. Inside this statement w is
  // the world, not the parameter.
  if (PhysicsWorld::Impl* w = state_->world) w->lowestAngularCap = std::min(w->lowestAngularCap, maxAngularVelocity_);
}
void Rigidbody::setMaxDepenetrationVelocity(float v) {
  maxDepenetrationVelocity_ = std::max(0.0f, v);
  if (state_->world) state_->world->structureDirty = true;  // the world notes whether any body caps
}
void Rigidbody::setSolverIterations(int n) {
  solverIterations_ = std::clamp(n, 1, kMaxSolverIterations);
  // The iteration count is shared by the whole world, so the world is marked rather than this
  // body.
  if (state_->world) state_->world->structureDirty = true;
}
void Rigidbody::setSolverVelocityIterations(int n) { solverVelocityIterations_ = std::clamp(n, 1, kMaxSolverIterations); }
void Rigidbody::setCollisionDetectionMode(CollisionDetectionMode m) {
  if (m == collisionDetectionMode_) return;
  collisionDetectionMode_ = m;
  changed(0);
}

// The transform holds the body's pose after every write-back (and the pose it is about to be
// teleported to after a user write), so its cached world pose is read instead of converting
// Bullet's centre-of-mass frame back on every call: trackers and hands read these per step.
Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::movePosition(const Vec3& p) {
  if (!p.isFinite()) return;
  if (!isKinematic_) {
    transform().setPosition(p);
    return;
  }
  // Only the target is recorded, so position() still returns the old pose and a later call
  // replaces this one. Position and rotation have separate flags, so either can be moved alone.
  state_->hasMoveTarget = true;
  state_->movePosition = p;
}
void Rigidbody::moveRotation(const Quat& q) {
  if (!q.isFinite() || q.isZero()) return;
  if (!isKinematic_) {
    transform().setRotation(q);
    return;
  }
  state_->hasMoveRotation = true;
  state_->moveRotation = q.normalized();
}

void Rigidbody::addRelativeForce(const Vec3& f, ForceMode m) { addForce(rotation() * f, m); }
void Rigidbody::addRelativeTorque(const Vec3& t, ForceMode m) { addTorque(rotation() * t, m); }
// Strength uses the distance to the real center, direction the lowered one. With force 100, radius
// 10, the centre of mass 3 m to the side and upwardsModifier 4, the scale is 0.7 and the direction
// 0.6 sideways, 0.8 up: a push of 70, 42 sideways and 56 up.
void Rigidbody::addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier, ForceMode m) {
  if (isKinematic_ || !std::isfinite(force) || !center.isFinite()) return;
  const Vec3 com = worldCenterOfMass();
  const float dist = (com - center).magnitude();
  float scaleBy = 1.0f;
  if (radius > 0) {
    // Leaving at the radius itself keeps the scale above zero, so the push never turns into a
    // pull.
    if (dist >= radius) return;
    scaleBy = 1.0f - dist / radius;
  }
  const Vec3 from = center - Vec3::up() * upwardsModifier;
  Vec3 dir = com - from;
  const float len = dir.magnitude();
  // When the two points coincide there is no direction to normalize, so the push goes straight up.
  dir = len > 1e-6f ? dir / len : Vec3::up();
  addForce(dir * (force * scaleBy), m);
}

// Adds the spin's share, angular velocity cross lever arm: 2 rad/s at 3 m from the axis adds 6
// m/s.
Vec3 Rigidbody::getPointVelocity(const Vec3& p) const {
  return velocity() + cross(angularVelocity(), p - worldCenterOfMass());
}
Vec3 Rigidbody::getRelativePointVelocity(const Vec3& local) const {
  // The local point is rotated and offset but not scaled, so it is in metres along the body's
  // axes.
  return getPointVelocity(position() + rotation() * local);
}

// Kinematic bodies and those outside the world report false. Bullet's isActive is also false for a
// body it took out of the simulation, which therefore counts as sleeping.
bool Rigidbody::isSleeping() const {
  const BodyState& s = *state_;
  return s.rb && s.inWorld && !isKinematic_ && !s.rb->isActive();
}
void Rigidbody::sleep() {
  if (btRigidBody* rb = state_->rb.get(); rb && state_->inWorld && !isKinematic_) {
    // Cleared first, so that velocity() reads zero during sleep and the old motion does not resume
    // on waking.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setActivationState(ISLAND_SLEEPING);
  }
}
void Rigidbody::wakeUp() {
  if (btRigidBody* rb = state_->rb.get()) rb->activate(true);
}

}  // namespace engine

namespace engine {

// Returns the first problem found, or an empty string when all fields pass. The negated
// comparisons reject NaN as well.
std::string Rigidbody::checkFields() const {
  if (!(mass_ > 0.0f)) return "mass: must be > 0 kg, got " + formatFloat(mass_);
  if (!(drag_ >= 0.0f)) return "drag: must be >= 0, got " + formatFloat(drag_);
  if (!(angularDrag_ >= 0.0f)) return "angularDrag: must be >= 0, got " + formatFloat(angularDrag_);
  const auto iterations = [](const char* name, int n) {
    if (n >= 1 && n <= kMaxSolverIterations) return std::string();
    return std::string(name) + ": must be 1.." + std::to_string(kMaxSolverIterations) + ", got " + std::to_string(n);
  };
  if (std::string p = iterations("solverIterations", solverIterations_); !p.empty()) return p;
  return iterations("solverVelocityIterations", solverVelocityIterations_);
}

}  // namespace engine
