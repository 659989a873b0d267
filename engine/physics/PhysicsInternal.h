#pragma once
// Private to engine/physics: included only by this folder's .cpp files. It is the one place
// where our types meet Bullet's.
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Ref.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class World;
class Scene;
}

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

enum class ActorKind : uint8_t { Static, Body, Trigger };

// The user pointer of every collision object we own.
struct Actor {
  ActorKind kind = ActorKind::Static;
  Rigidbody* body = nullptr;     // Body: the body itself; Trigger: the attached body or null
  Collider* single = nullptr;    // the collider when the object's shape is one collider
  std::vector<Collider*> children;  // compound child index -> collider (Body kind, compound)
  bool dynamic() const;          // a non-kinematic body (or attached to one)
  Collider* colliderFor(int childIndex) const {
    if (single) return single;
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < children.size()) return children[static_cast<size_t>(childIndex)];
    return nullptr;
  }
};

inline Actor* actorOf(const btCollisionObject* o) { return o ? static_cast<Actor*>(o->getUserPointer()) : nullptr; }

struct ColliderState {
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  uint64_t order = 0;                   // registration order
  Rigidbody* owner = nullptr;           // attached body, null when static
  std::unique_ptr<btCollisionShape> shape;
  bool shapeDirty = true;
  bool objectDirty = false;  // own collision object must be (re)built or removed
  Vec3 builtScale{1, 1, 1};
  // Pose of the shape frame relative to the owner body's transform frame (body colliders and
  // body triggers), as last built.
  btTransform inBody = btTransform::getIdentity();
  // Own collision object: static colliders and all triggers.
  Actor actor;
  std::unique_ptr<btCollisionObject> object;
  bool inWorld = false;
  int ignoreCount = 0;   // entries in the ignore-pair set naming this collider
  int pairCount = 0;     // live contact/trigger pair records naming this collider
  uint32_t queryStamp = 0;
};

struct BodyState {
  PhysicsWorld::Impl* world = nullptr;
  uint64_t order = 0;
  Actor actor;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<Collider*> colliders;  // solid colliders attached, in registration order
  std::vector<Collider*> triggers;   // trigger colliders attached
  btTransform com = btTransform::getIdentity();  // centre-of-mass frame in the body frame
  Vec3 autoCom{};
  Vec3 autoInertia{1, 1, 1};
  Quat autoInertiaRotation{};
  bool inWorld = false;
  bool dirty = true;         // shape, mass properties or flags must be rebuilt
  bool dampingDirty = true;
  int depth = 0;             // hierarchy depth, for parents-first write-back
  // Pending state while not built (or between steps).
  Vec3 pendingVelocity{}, pendingAngularVelocity{};
  // Accumulated for the next step: velocity changes (m/s, rad/s, world).
  Vec3 force{}, accel{}, impulse{}, velChange{};
  Vec3 torque{}, angAccel{}, angImpulse{}, angVelChange{};
  bool hasPending = false;
  bool hasMoveTarget = false, hasMoveRotation = false;
  Vec3 movePosition{};
  Quat moveRotation{};
  bool movedThisStep = false;
  Vec3 preStepVelocity{};
  bool activeAtStart = false;
  btTransform comInv = btTransform::getIdentity();
  uint32_t generation = 0;  // incremented whenever rb is recreated (joints rebuild on change)
  // Parts for mass properties (scratch).
};

struct PairRecord {
  uint64_t key = 0;        // (lower instance id << 32) | higher
  Ref<Collider> a, b;      // a has the lower instance id
  Collider* ra = nullptr;  // raw, valid while the record lives (records die with colliders)
  Collider* rb = nullptr;
  uint32_t step = 0;       // last step the pair touched
  bool trigger = false;
  bool begun = false;
  bool live = false;
  bool awake = false;
  int pointStart = 0, pointCount = 0;
  Vec3 impulseA{};         // impulse on a's side
};

struct PendingEvent {
  enum Type : uint8_t { ContactBegin, ContactStay, ContactEnd, TriggerEnter, TriggerStay, TriggerExit } type;
  Ref<Collider> a, b;
  Vec3 impulseA{};
  Vec3 relVelA{};
  int pointStart = 0, pointCount = 0;
};

// Object-level pair filter, asked for every overlapping pair on every step, so filter changes
// apply at once (stale manifolds are dropped where the change is made).
class ZovDispatcher final : public btCollisionDispatcher {
 public:
  ZovDispatcher(btCollisionConfiguration* c, PhysicsWorld::Impl* w) : btCollisionDispatcher(c), w_(w) {}
  bool needsCollision(const btCollisionObject* o0, const btCollisionObject* o1) override;

 private:
  PhysicsWorld::Impl* w_;
};

// Integrates angular motion exactly where Bullet would clamp it, and applies each body's
// maximum angular velocity (the only cap).
class ZovDynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  ZovDynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                   PhysicsWorld::Impl* w)
      : btDiscreteDynamicsWorld(d, b, s, c), w_(w) {}

 protected:
  void integrateTransforms(btScalar h) override;

 private:
  PhysicsWorld::Impl* w_;
};

// Signed distance from a world point to a shape (negative inside); closest point on request.
float shapeSignedDistance(const ColliderShape& s, const Vec3& worldPoint, Vec3* closest);

}  // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  PhysicsWorld& owner;
  World& world;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<physics_detail::ZovDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<physics_detail::ZovDynamicsWorld> dynamics;

  Vec3 gravity{0, -9.81f, 0};
  uint32_t layerMatrix[32];  // bit b of row a: layers a and b collide
  std::unordered_map<uint64_t, std::pair<Collider*, Collider*>> ignorePairs;

  std::vector<Rigidbody*> bodies;          // registration order
  std::vector<Rigidbody*> writeBackOrder;  // parents first
  bool writeBackDirty = true;
  std::vector<Collider*> colliders;        // registration order
  uint64_t nextOrder = 1;
  bool structureDirty = false;             // some body or collider needs building
  bool clearing = false;
  float lastH = 0;
  uint32_t stepIndex = 0;
  uint32_t queryStamp = 0;
  int solverIterationsApplied = 0;

  // Contact and trigger pairs.
  std::vector<physics_detail::PairRecord> pairs;   // slab; free slots have live = false
  std::vector<int> freePairs;
  std::unordered_map<uint64_t, int> pairIndex;
  std::vector<int> touched;                        // pair slots touched this step, in order
  std::vector<ContactPoint> rawPoints;             // this step's points, unsorted
  std::vector<int> rawPointPair;
  std::vector<ContactPoint> points;                // this step's points grouped by pair
  std::vector<ContactPoint> flipped;               // scratch for the second side
  std::vector<physics_detail::PendingEvent> events;
  bool delivering = false;
  bool aabbsStale = false;

  // Fast spinning bodies integrated by hand (see ZovDynamicsWorld).
  struct Spin { btRigidBody* rb; btQuaternion q; };
  std::vector<Spin> spins;

  // --- registration ---
  void addBody(Rigidbody& b);
  void removeBody(Rigidbody& b);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  Rigidbody* findOwner(const Collider& c) const;
  void attachCollider(Collider& c, Rigidbody* owner);
  void detachCollider(Collider& c);
  void reattachSubtree(Transform& root);
  void markBodyDirty(Rigidbody& b);

  // --- building ---
  void flush();
  void buildBody(Rigidbody& b);
  void buildColliderObject(Collider& c);
  void removeColliderObject(Collider& c);
  void ensureShape(Collider& c);
  void removeBodyFromWorld(physics_detail::BodyState& s);
  void addBodyToWorld(Rigidbody& b);
  void applyDamping(Rigidbody& b, float h);
  void updateSolverIterations();
  void cleanPairsOf(btCollisionObject* o);
  void cleanPairsOf(Collider& c);
  void cleanAllPairs();

  // --- stepping ---
  void syncPoses(bool stepping, float h);
  void teleport(Rigidbody& b);
  void writeBack();
  void collectPairs();
  void deliver();
  void deliverEvent(const physics_detail::PendingEvent& e);
  void endPairsOf(Collider& c);
  void freePair(int slot);

  // --- filters ---
  bool collidersInteract(const Collider& a, const Collider& b) const;
  static uint64_t pairKey(const Collider& a, const Collider& b);

  // Body pose helpers.
  btTransform bodyFrame(const Rigidbody& b) const;  // transform pose of the body
  btTransform shapeWorld(const Collider& c) const;  // world pose of a collider's shape frame
};

}  // namespace engine
