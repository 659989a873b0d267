// Bullet alone, stepping bodies and joints as our world builds them: the reference the
// bit-for-bit tests and the benches compare against.
#include "engine/physics/BulletReferenceScene.h"

#include "engine/physics/BulletQueries.h"
#include "engine/physics/PhysicsInternal.h"

#include <cmath>
#include <vector>

namespace engine {

using physics_detail::fromBt;
using physics_detail::toBt;

// Owns a complete Bullet world. Members are destroyed in reverse order, so the world goes before
// the solver, broadphase, dispatcher and configuration it points to. Bullet holds raw pointers to
// shapes, bodies and joints; the vectors own them, and a body's or joint's place in its vector is
// the index callers use.
struct BulletReferenceScene::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  float lastH = 0;

  // The vectors are freed before the world member, so their contents are taken out of it first,
  // joints ahead of the bodies they refer to. Otherwise the world's own destructor would walk
  // freed bodies.
  ~Impl() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }

  // Mass 0 leaves the inertia at zero, which Bullet treats as a static body. The body keeps only a
  // raw shape pointer, so the shape is stored for as long as the scene lives.
  int add(std::unique_ptr<btCollisionShape> shape, const btTransform& t, float mass) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape.get(), inertia);
    // Our layer combines 0.6 with 0.6 by averaging; Bullet multiplies: sqrt(0.6) each matches.
    ci.m_friction = std::sqrt(0.6f);
    ci.m_restitution = 0;
    auto b = std::make_unique<btRigidBody>(ci);
    b->setWorldTransform(t);
    b->setSleepingThresholds(btScalar(0.1), btScalar(0.1));
    world.addRigidBody(b.get());
    shapes.push_back(std::move(shape));
    bodies.push_back(std::move(b));
    return static_cast<int>(bodies.size()) - 1;
  }
};

BulletReferenceScene::BulletReferenceScene(const Vec3& gravity, int iterations) : impl_(std::make_unique<Impl>()) {
  impl_->world.setGravity(toBt(gravity));
  impl_->world.getSolverInfo().m_numIterations = iterations;
}

// Defaulted here because deleting through the unique_ptr needs the complete Impl.
BulletReferenceScene::~BulletReferenceScene() = default;

int BulletReferenceScene::addBox(const Vec3& p, const Quat& q, const Vec3& size, float mass) {
  const btVector3 half = toBt(size * 0.5f);
  auto box = std::make_unique<btBoxShape>(half);
  const btScalar minHalf = std::min(half.x(), std::min(half.y(), half.z()));
  // A fifth of the smallest half extent, held between 0.0005 and 0.04 m: a 1 m cube gives 0.1 and
  // is cut to 0.04, a 0.1 m thick plate gets 0.01. Bullet takes the margin out of the core box, so
  // the outer size stays the same.
  box->setMargin(std::min(btScalar(0.04), std::max(btScalar(0.0005), minHalf * btScalar(0.2))));
  return impl_->add(std::move(box), toBt(p, q), mass);
}

int BulletReferenceScene::addSphere(const Vec3& p, float radius, float mass) {
  return impl_->add(std::make_unique<btSphereShape>(radius), toBt(p, Quat::identity()), mass);
}

int BulletReferenceScene::addCapsule(const Vec3& p, const Quat& q, float radius, float height, float mass) {
  // Bullet's capsule height is the distance between the cap centres: with radius 0.5, height 2
  // passes 1, and height 0.8 passes 0, which is a sphere.
  return impl_->add(std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2 * radius)), toBt(p, q), mass);
}

int BulletReferenceScene::addBoxCompound(const Vec3& p, const std::vector<Vec3>& centres, const Vec3& size, float mass) {
  auto compound = std::make_unique<btCompoundShape>(centres.size() > 8, static_cast<int>(centres.size()));
  const btVector3 half = toBt(size * 0.5f);
  const btScalar minHalf = std::min(half.x(), std::min(half.y(), half.z()));
  for (const Vec3& c : centres) {
    auto box = std::make_unique<btBoxShape>(half);
    box->setMargin(std::min(btScalar(0.04), std::max(btScalar(0.0005), minHalf * btScalar(0.2))));
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(c)), box.get());
    // The compound does not own its children, so they are stored too. Shapes can therefore
    // outnumber bodies, and the returned index counts bodies.
    impl_->shapes.push_back(std::move(box));
  }
  return impl_->add(std::move(compound), toBt(p, Quat::identity()), mass);
}

void BulletReferenceScene::setFriction(int body, float f) {
  impl_->bodies[static_cast<size_t>(body)]->setFriction(f);
}

int BulletReferenceScene::addJoint(int a, int b, const Vec3& anchor, float limitDeg, float spring, float damper) {
  btRigidBody& ra = *impl_->bodies[static_cast<size_t>(a)];
  btRigidBody& rb = *impl_->bodies[static_cast<size_t>(b)];
  // One world-aligned frame at the anchor, expressed in each body's space, so the joint angles are
  // zero in the present pose and an equilibrium of 0 holds that pose. Both bodies must be in place
  // before the call.
  const btTransform world(btQuaternion::getIdentity(), toBt(anchor));
  const btTransform fa = ra.getWorldTransform().inverse() * world;
  const btTransform fb = rb.getWorldTransform().inverse() * world;
  auto j = std::make_unique<btGeneric6DofSpring2Constraint>(ra, rb, fa, fb, RO_XYZ);
  j->setLinearLowerLimit(btVector3(0, 0, 0));
  j->setLinearUpperLimit(btVector3(0, 0, 0));
  const btScalar lim = btRadians(limitDeg);
  j->setAngularLowerLimit(btVector3(-lim, -lim, -lim));
  j->setAngularUpperLimit(btVector3(lim, lim, lim));
  for (int i = 0; i < 6; ++i) {
    j->setParam(BT_CONSTRAINT_STOP_ERP, btScalar(0.8), i);  // as our joints
    j->setParam(BT_CONSTRAINT_STOP_CFM, btScalar(0), i);
  }
  // Axes 0 to 2 are linear, 3 to 5 angular. The false keeps Bullet from limiting stiffness and
  // damping for stability, so the given numbers are used as they are.
  for (int i = 3; i < 6; ++i) {
    j->enableSpring(i, true);
    j->setStiffness(i, spring, false);
    j->setDamping(i, damper, false);
    j->setEquilibriumPoint(i, 0);
  }
  // True turns off collision between the two joined bodies.
  impl_->world.addConstraint(j.get(), true);
  impl_->joints.push_back(std::move(j));
  return static_cast<int>(impl_->joints.size()) - 1;
}

void BulletReferenceScene::setJointTarget(int joint, const Vec3& a) {
  // The cast holds because both functions that fill joints create this type. A ball joint takes up
  // an index as well; its springs are off, so a target set there only wakes the bodies.
  auto& j = static_cast<btGeneric6DofSpring2Constraint&>(*impl_->joints[static_cast<size_t>(joint)]);
  j.setEquilibriumPoint(3, a.x);
  j.setEquilibriumPoint(4, a.y);
  j.setEquilibriumPoint(5, a.z);
  j.getRigidBodyA().activate();
  j.getRigidBodyB().activate();
}

bool BulletReferenceScene::raycast(const Vec3& o, const Vec3& d, float maxDistance, float* distance) const {
  return physics_detail::bulletRaycast(impl_->world, o, d, maxDistance, distance);
}

bool BulletReferenceScene::sphereCast(const Vec3& o, float radius, const Vec3& d, float maxDistance,
                                      float* distance) const {
  return physics_detail::bulletSphereCast(impl_->world, o, radius, d, maxDistance, distance);
}

int BulletReferenceScene::overlapSphere(const Vec3& c, float radius) const {
  return physics_detail::bulletOverlapCount(impl_->world, c, radius);
}

void BulletReferenceScene::addBallJoint(int a, int b, const Vec3& anchor) {
  btRigidBody& ra = *impl_->bodies[static_cast<size_t>(a)];
  btRigidBody& rb = *impl_->bodies[static_cast<size_t>(b)];
  const btTransform world(btQuaternion::getIdentity(), toBt(anchor));
  auto j = std::make_unique<btGeneric6DofSpring2Constraint>(ra, rb, ra.getWorldTransform().inverse() * world,
                                                            rb.getWorldTransform().inverse() * world, RO_XYZ);
  j->setLinearLowerLimit(btVector3(0, 0, 0));
  j->setLinearUpperLimit(btVector3(0, 0, 0));
  j->setAngularLowerLimit(btVector3(1, 1, 1));  // lower above upper: free
  j->setAngularUpperLimit(btVector3(-1, -1, -1));
  for (int i = 0; i < 3; ++i) {
    j->setParam(BT_CONSTRAINT_STOP_ERP, btScalar(0.8), i);
    j->setParam(BT_CONSTRAINT_STOP_CFM, btScalar(0), i);
  }
  impl_->world.addConstraint(j.get(), true);
  impl_->joints.push_back(std::move(j));
}

void BulletReferenceScene::ignoreCollision(int a, int b) {
  btRigidBody& ra = *impl_->bodies[static_cast<size_t>(a)];
  btRigidBody& rb = *impl_->bodies[static_cast<size_t>(b)];
  ra.setIgnoreCollisionCheck(&rb, true);
  rb.setIgnoreCollisionCheck(&ra, true);
}

void BulletReferenceScene::setAngularVelocity(int i, const Vec3& w) {
  btRigidBody& b = *impl_->bodies[static_cast<size_t>(i)];
  b.setAngularVelocity(toBt(w));
  b.activate(true);
}

void BulletReferenceScene::setAngularFactor(int i, const Vec3& f) {
  // A factor of (0, 1, 0) lets later torques and impulses turn the body about world y only; spin
  // it already has is not cleared.
  impl_->bodies[static_cast<size_t>(i)]->setAngularFactor(toBt(f));
}

void BulletReferenceScene::keepAwake(int i) {
  impl_->bodies[static_cast<size_t>(i)]->setActivationState(DISABLE_DEACTIVATION);
}

void BulletReferenceScene::step(float h) {
  // Bullet scales angular velocity by (1 - damping)^h per step, so keep is the wanted step factor
  // 1 / (1 + 0.05h) raised to 1/h. With h = 0.02 the factor is 1/1.001, keep about 0.9513 and the
  // damping about 0.0487. It depends on h alone, hence the check.
  if (h != impl_->lastH) {
    impl_->lastH = h;
    // Angular drag 0.05 per second mapped as in our layer.
    const double keep = std::pow(1.0 / (1.0 + static_cast<double>(0.05f) * h), 1.0 / h);
    for (auto& b : impl_->bodies) b->setDamping(0, static_cast<btScalar>(1.0 - keep));
  }
  // With 0 substeps Bullet advances exactly one step of length h instead of saving up time toward
  // a fixed step.
  impl_->world.stepSimulation(h, 0, h);
}

Vec3 BulletReferenceScene::position(int i) const {
  return fromBt(impl_->bodies[static_cast<size_t>(i)]->getWorldTransform().getOrigin());
}
Quat BulletReferenceScene::rotation(int i) const {
  return fromBt(impl_->bodies[static_cast<size_t>(i)]->getWorldTransform().getRotation());
}
int BulletReferenceScene::awakeCount() const {
  int n = 0;
  // Static bodies do not count, whatever their activation state.
  for (const auto& b : impl_->bodies) n += (!b->isStaticObject() && b->isActive()) ? 1 : 0;
  return n;
}
int BulletReferenceScene::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }

}  // namespace engine
