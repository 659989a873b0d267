#pragma once
// Private to engine/physics: what the world keeps per body and per collider, and the facts every
// collision object we own carries for Bullet's callbacks (its Actor and its ObjectFlags).
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Collider;
class GameObject;
class Rigidbody;
class Transform;
}  // namespace engine

namespace engine::physics_detail {

enum class ActorKind : uint8_t { Static, Body, Trigger };

// The user pointer of every collision object we own.
// Read per contact pair and per integrated body: keep it small.
struct Actor {
  ActorKind kind = ActorKind::Static;
  float maxAngularVelocity = 7.0f;  // rad/s, the body's cap (Body kind), kept here for the integrator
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

// Pair-filter facts packed into btCollisionObject::m_userIndex, so the per-pair filter reads
// only the two objects Bullet already holds. m_userIndex2 is the owning body's key (0: none).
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
  // Some collider the object stands for has a contact listener on its side (its own object or
  // its body's; GameObject::hasContactListeners). The pair pass skips a manifold whose two
  // objects both lack it after this one test.
  kHeard = 1 << 14,
  kOurs = 1 << 29,
};

// Child-pair facts packed into each collider shape's m_userIndex2 (m_userIndex holds the
// registration order), so the compound child filter reads the two shapes Bullet hands it and
// reaches no collider or object: the collider's layer and whether an ignore pair names it.
enum ShapeFlags : int {
  kShapeLayerMask = 31,
  kShapeIgnores = 1 << 5,
  kShapeOurs = 1 << 29,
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
  // The partners of those entries (ignoreCount of them): the pair filter looks its partner up
  // here, in the collider's own short list, without reaching the other collider.
  std::vector<const Collider*> ignoredWith;
  int pairCount = 0;     // live contact/trigger pair records naming this collider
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
  bool nonFiniteReported = false;  // its one error line for a non-finite state is written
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
  uint32_t generation = 0;  // incremented whenever rb is recreated (joints rebuild on change)
  uint32_t buildCount = 0;  // incremented on every build (joints re-frame on change)
};

}  // namespace engine::physics_detail
