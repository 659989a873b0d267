#pragma once
// Private to engine/physics: included only by this folder's .cpp files. It is the one place
// where our types meet Bullet's.
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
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
class ConfigurableJoint;
class HingeJoint;
}

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

enum class ActorKind : uint8_t { Static, Body, Trigger };

// Whether an object has components that may handle contact events (anything but Transform and
// the physics components). Cached on (component count, last component id), which changes with
// every add and every removal.
struct ListenCache {
  size_t count = ~size_t{0};
  int lastId = 0;
  const Component* lastSeen = nullptr;  // the last component at the last check (compared, never read)
  uint32_t step = 0;  // checked during this step already
  // ObjectSlots::changes() when `listens` was last decided: while no object anywhere has been
  // made or freed since, the object's components are the same and need not be read.
  uint64_t objectChanges = 0;
  bool listens = false;
};

// The user pointer of every collision object we own.
// The fields up to `children` are read per contact pair and per integrated body: keep them
// within 64 bytes.
struct Actor {
  ActorKind kind = ActorKind::Static;
  float maxAngularVelocity = 7.0f;  // rad/s, the body's cap (Body kind), kept here for the integrator
  Rigidbody* body = nullptr;     // Body: the body itself; Trigger: the attached body or null
  Collider* single = nullptr;    // the collider when the object's shape is one collider
  // The one object whose components decide whether this object's contacts are heard: the
  // single collider's object when the body (if any) sits on that same object; null otherwise
  // (then each collider is asked).
  GameObject* listenObject = nullptr;
  ListenCache listen;            // for listenObject
  std::vector<Collider*> children;  // compound child index -> collider (Body kind, compound)
  bool dynamic() const;          // a non-kinematic body (or attached to one)
  Collider* colliderFor(int childIndex) const {
    if (single) return single;
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < children.size()) return children[static_cast<size_t>(childIndex)];
    return nullptr;
  }
};

inline Actor* actorOf(const btCollisionObject* o) { return o ? static_cast<Actor*>(o->getUserPointer()) : nullptr; }

// Pair-filter facts packed into btCollisionObject::m_userIndex, so the per-pair filter reads
// only the two objects Bullet already holds. m_userIndex2 is the owning body's key (0: none);
// m_userIndex3 is the per-step listen stamp (see PhysicsWorld::Impl::objectQuiet).
enum ObjectFlags : int {
  kLayerMask = 31,      // layer of the object's single collider
  kSingle = 1 << 5,     // the shape is one collider (else a compound filtered per child)
  kDynamic = 1 << 6,    // a non-kinematic body
  kTrigger = 1 << 7,
  kHasBody = 1 << 8,    // a body, or a trigger attached to one
  kIgnores = 1 << 9,    // the single collider is named in some ignore pair
  // The object's material combine modes (PhysicMaterialCombine, 2 bits each); its friction and
  // bounciness sit in the object's own m_friction / m_restitution, so the per-point material
  // callbacks read only the two objects Bullet hands them.
  kFrictionCombineShift = 10,
  kBounceCombineShift = 12,
  kOurs = 1 << 29,
};

// Open-addressing map from pair key to slot (linear probing, backward-shift deletion): no
// allocation once its capacity is reached.
class PairMap {
 public:
  int find(uint64_t key) const {
    if (keys_.empty()) return -1;
    for (size_t i = hash(key);; i = (i + 1) & mask_) {
      if (keys_[i] == key) return vals_[i];
      if (keys_[i] == 0) return -1;
    }
  }
  void insert(uint64_t key, int val) {
    if ((size_ + 1) * 2 > keys_.size()) grow();
    size_t i = hash(key);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
    if (keys_[i] == 0) ++size_;
    keys_[i] = key;
    vals_[i] = val;
  }
  void erase(uint64_t key) {
    if (keys_.empty()) return;
    size_t i = hash(key);
    while (keys_[i] != key) {
      if (keys_[i] == 0) return;
      i = (i + 1) & mask_;
    }
    --size_;
    for (size_t j = (i + 1) & mask_; keys_[j] != 0; j = (j + 1) & mask_) {
      const size_t home = hash(keys_[j]);
      // Move j back into the hole at i when its home slot is not in (i, j].
      if (((j - home) & mask_) >= ((j - i) & mask_)) {
        keys_[i] = keys_[j];
        vals_[i] = vals_[j];
        i = j;
      }
    }
    keys_[i] = 0;
  }

 private:
  size_t hash(uint64_t k) const { return static_cast<size_t>((k * 0x9e3779b97f4a7c15ull) >> 20) & mask_; }
  void grow() {
    std::vector<uint64_t> oldK;
    std::vector<int> oldV;
    oldK.swap(keys_);
    oldV.swap(vals_);
    const size_t n = oldK.empty() ? 1024 : oldK.size() * 2;
    keys_.assign(n, 0);
    vals_.assign(n, -1);
    mask_ = n - 1;
    size_ = 0;
    for (size_t i = 0; i < oldK.size(); ++i)
      if (oldK[i]) insert(oldK[i], oldV[i]);
  }
  std::vector<uint64_t> keys_;  // 0 = empty (instance ids start at 1, so no real key is 0)
  std::vector<int> vals_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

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
  ListenCache listen;
};

// The fields every per-step pass reads come first, then the actor (read per contact pair).
// Deliberately not over-aligned: with alignas(64) every body state goes through the aligned
// allocator, which changes how the objects allocated around it (trackers, transforms) are laid
// out; measured, 1,000 tracked bodies then stepped ~6 % slower relative to untracked ones.
struct BodyState {
  std::unique_ptr<btRigidBody> rb;
  Transform* transform = nullptr;  // the body's own transform, set on registration
  Vec3 preStepVelocity{};          // m/s, of the centre of mass after this step's pushes
  bool inWorld = false;
  bool kinematic = false;          // as built (a change of the setting rebuilds the body)
  // One solid collider on the body's own transform and no trigger: nothing but the body
  // itself follows its pose (kept by flush; a stale false only takes the longer path).
  bool simple = false;
  bool dampingDirty = true;
  bool activeAtStart = false;
  bool movedThisStep = false;
  bool comIdentity = true;  // the centre-of-mass frame is the body frame (no multiply needed)
  bool hasMoveTarget = false, hasMoveRotation = false;
  Actor actor;
  PhysicsWorld::Impl* world = nullptr;
  uint64_t order = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<Collider*> colliders;  // solid colliders attached, in registration order
  std::vector<Collider*> triggers;   // trigger colliders attached
  btTransform com = btTransform::getIdentity();  // centre-of-mass frame in the body frame
  Vec3 autoCom{};
  Vec3 autoInertia{1, 1, 1};
  Quat autoInertiaRotation{};
  bool dirty = true;         // shape, mass properties or flags must be rebuilt
  int depth = 0;             // hierarchy depth, for parents-first write-back
  // Pending state while not built (or between steps).
  Vec3 pendingVelocity{}, pendingAngularVelocity{};
  Vec3 movePosition{};
  Quat moveRotation{};
  btTransform comInv = btTransform::getIdentity();
  ListenCache listen;
  uint32_t generation = 0;  // incremented whenever rb is recreated (joints rebuild on change)
  uint32_t buildCount = 0;  // incremented on every build (joints re-frame on change)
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
  bool listen = false;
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
// Bullet's D6 constraint (locks and limits) plus our drive rows, solved together in every
// iteration. Each drive row is a velocity target reached within an impulse cap (see
// PhysicsJoints.cpp for how it encodes an implicit spring-damper).
class ZovD6Constraint final : public btGeneric6DofSpring2Constraint {
 public:
  struct Row {
    btVector3 j1lin, j1ang, j2lin, j2ang;
    btScalar bias, lo, hi;
  };
  using btGeneric6DofSpring2Constraint::btGeneric6DofSpring2Constraint;
  void getInfo1(btConstraintInfo1* info) override {
    btGeneric6DofSpring2Constraint::getInfo1(info);
    baseRows_ = info->m_numConstraintRows;
    info->m_numConstraintRows += rowCount;
    info->nub = 0;
  }
  void getInfo2(btConstraintInfo2* info) override;
  Row rows[6];
  int rowCount = 0;

 private:
  int baseRows_ = 0;
};

struct JointState {
  PhysicsWorld::Impl* world = nullptr;
  ConfigurableJoint* configurable = nullptr;  // the joint's kind, found once
  HingeJoint* hinge = nullptr;
  bool kindKnown = false;
  uint64_t order = 0;
  std::unique_ptr<ZovD6Constraint> c;
  btJointFeedback feedback;
  Rigidbody* bodyA = nullptr;
  Rigidbody* bodyB = nullptr;  // null: the world
  uint32_t buildA = 0, buildB = 0;
  bool dirty = true;
  bool inWorld = false;
  bool collisionDisabled = false;
  bool broken = false;
  btTransform frameA = btTransform::getIdentity();  // joint frame in A's transform frame
  btTransform frameB = btTransform::getIdentity();  // in B's transform frame, or world
  Vec3 autoConnectedAnchor{};
  // Inputs the frames were built from; a change re-frames the joint.
  Vec3 builtAnchor{}, builtConnectedAnchor{}, builtPrimary{}, builtSecondary{};
  bool builtAuto = true, builtWorldSpace = false;
  Vec3 lastForce{}, lastTorque{};
  // Drive targets last seen: a change wakes sleeping bodies.
  Vec3 seenTargetPosition{}, seenTargetVelocity{}, seenTargetAngularVelocity{};
  Quat seenTargetRotation{};
  float seenHingeTarget = 0;
};

class ZovDispatcher final : public btCollisionDispatcher {
 public:
  ZovDispatcher(btCollisionConfiguration* c, PhysicsWorld::Impl* w) : btCollisionDispatcher(c), w_(w) {}
  bool needsCollision(const btCollisionObject* o0, const btCollisionObject* o1) override;

 private:
  PhysicsWorld::Impl* w_;
};

// Integrates angular motion exactly where Bullet would clamp it, and applies each body's
// maximum angular velocity (the only cap). Before the solver runs, it also limits how fast
// contacts may push a body out of penetration (its maximum depenetration velocity).
class ZovDynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  ZovDynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                   PhysicsWorld::Impl* w)
      : btDiscreteDynamicsWorld(d, b, s, c), w_(w) {}

 protected:
  void integrateTransforms(btScalar h) override;
  void solveConstraints(btContactSolverInfo& info) override;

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
  std::vector<physics_detail::BodyState*> writeBackOrder;  // parents first (states: the pass needs no more)
  bool writeBackDirty = true;
  std::vector<Collider*> colliders;        // registration order
  std::vector<Collider*> ownObjectColliders;  // those with an object of their own and no body (kept by flush)
  std::vector<Joint*> joints;              // registration order
  std::vector<WheelCollider*> wheels;      // registration order
  uint64_t nextOrder = 1;
  bool structureDirty = false;             // some body or collider needs building
  bool clearing = false;
  float lastH = 0;
  uint32_t stepIndex = 0;
  uint32_t queryStamp = 0;
  int solverIterationsApplied = 0;
  bool anyDepenetrationCap = false;  // some body has a finite maximum depenetration velocity
  float lowestAngularCap = 0;        // rad/s, no body's maximum angular velocity is lower (0: unknown)

  // Contact and trigger pairs.
  std::vector<physics_detail::PairRecord> pairs;   // slab; free slots have live = false
  std::vector<int> freePairs;
  physics_detail::PairMap pairIndex;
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

  // --- joints ---
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  void destroyConstraint(physics_detail::JointState& s);
  bool buildJoint(Joint& j);
  void frameJoint(Joint& j);
  void prepareJoints(float h);
  void applyJointSettings(Joint& j);
  void applyDrives(Joint& j, float h);
  void checkBreaks();
  void jointsOfBodyChanged(Rigidbody& b);

  // --- wheels ---
  void addWheel(WheelCollider& w);
  void removeWheel(WheelCollider& w);
  void updateWheels(float h);
  // A ray that skips triggers and the given body's colliders, filtered by the layer matrix.
  bool wheelRay(const Vec3& from, const Vec3& dir, float length, const Rigidbody* ignore, int layer, RaycastHit& hit);

  // --- filters ---
  bool collidersInteract(const Collider& a, const Collider& b) const;
  void refreshFlags(btCollisionObject* o, const physics_detail::Actor& a);
  void refreshFlagsOf(Collider& c);
  bool sideListens(Collider& c);
  // No collider the object stands for has a listening side this step (cached on the object).
  bool objectQuiet(const btCollisionObject* o);
  int findPair(btPersistentManifold* m, Collider* ca, Collider* cb, bool trigger);
  static uint64_t pairKey(const Collider& a, const Collider& b);

  // Body pose helpers.
  btTransform bodyFrame(const Rigidbody& b) const;  // transform pose of the body
  btTransform shapeWorld(const Collider& c) const;  // world pose of a collider's shape frame
};

}  // namespace engine
