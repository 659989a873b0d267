#pragma once
// Private to engine/physics: included only by this folder's .cpp files. It and the private
// headers it gathers (BulletConvert.h, PhysicsState.h, ContactPairState.h, JointState.h,
// BulletWorld.h, MassProperties.h) are the only places where our types meet Bullet's.
// PhysicsWorld::Impl lists its passes grouped by the file that owns them.
#include "engine/physics/BulletConvert.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/IslandSolverPool.h"
#include "engine/physics/ContactPairState.h"
#include "engine/physics/Joint.h"
#include "engine/physics/JointState.h"
#include "engine/physics/PhysicsState.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Ref.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class World;
class Scene;
}  // namespace engine

namespace engine::physics_detail {

// Signed distance from a world point to a shape (negative inside); closest point on request.
float shapeSignedDistance(const ColliderShape& s, const Vec3& worldPoint, Vec3* closest);

// A contact listener sits on c's object or on its body's object (ContactPairs.cpp).
bool sideHeard(const Collider& c);

// Adds the pushes queued on a dynamic body since the last step to its velocities (and clears
// them), then holds its frozen axes still (ForceApplication.cpp; called by pose sync).
void applyPushes(BodyState& s, ForceAccumulator& pushes, float h);

}  // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  PhysicsWorld& owner;
  World& world;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<physics_detail::ZovDispatcher> dispatcher;
  std::unique_ptr<physics_detail::ZovOverlapFilter> overlapFilter;  // outlives the broadphase
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<physics_detail::ZovDynamicsWorld> dynamics;
  // With more than one thread: the workers, the island batches they solve and the narrow
  // phase they share out (ParallelNarrowphase.cpp); null with one thread (Bullet's own step).
  std::unique_ptr<physics_detail::PhysicsThreadPool> threadPool;
  std::unique_ptr<physics_detail::IslandSolverPool> islandPool;
  std::vector<int> parallelPairs, serialPairs;  // narrow phase scratch, by pair index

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
  std::vector<std::pair<int, Collider*>> overlapFound;  // overlap query scratch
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
  // Queries read the broadphase boxes as Bullet's step left them (the step refreshes every box
  // at its start, before bodies move) and refresh none: querySlack bounds how far any collision
  // object now reaches outside its box (m), every query is widened by it in the broadphase and
  // tested exactly at the current poses, so a query never touches the broadphase's bookkeeping
  // and the simulation does not depend on whether anything queried. After a build the slack is
  // unknown (the next query measures every object); once some query ran in this world, each
  // step's write-back measures it over the bodies that moved and moves their triggers along.
  float querySlack = 0;
  bool slackKnown = false;
  bool queriesUsed = false;
  uint64_t queryReadySteps = ~uint64_t{0};  // the step whose write-back readied the queries
  // What the last query sync saw: the steps simulated and the scene's user move count. While
  // both are unchanged (and nothing needs building) queries skip the sync.
  uint64_t simulatedSteps = 0;
  uint64_t querySyncedSteps = ~uint64_t{0};
  uint64_t querySyncedMoves = ~uint64_t{0};

  // Fast spinning bodies integrated by hand (see ZovDynamicsWorld).
  struct Spin { btRigidBody* rb; btQuaternion q; };
  std::vector<Spin> spins;

  // --- Registration.cpp: which components the world knows, and each collider's body ---
  void addBody(Rigidbody& b);
  void removeBody(Rigidbody& b);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  Rigidbody* findOwner(const Collider& c) const;
  void attachCollider(Collider& c, Rigidbody* owner);
  void detachCollider(Collider& c);
  void reattachSubtree(Transform& root);
  void markBodyDirty(Rigidbody& b);

  // --- BodyBuilding.cpp: step 1, what registration marked dirty becomes Bullet objects ---
  void flush();
  void buildBody(Rigidbody& b);
  void buildColliderObject(Collider& c);
  void removeColliderObject(Collider& c);
  void ensureShape(Collider& c);
  void removeBodyFromWorld(physics_detail::BodyState& s);
  void addBodyToWorld(Rigidbody& b);
  void applyDamping(Rigidbody& b, float h);
  void updateSolverIterations();

  // --- PoseSync.cpp: step 2 (pushes are applied in the same pass, ForceApplication.cpp) ---
  void syncPoses(bool stepping, float h);
  void teleport(Rigidbody& b);
  // A body whose Bullet state became non-finite in the step goes back to its transform's pose
  // (the last one written back) at rest, with one error line per body.
  void restoreFinite(physics_detail::BodyState& s);

  // --- JointConstraint.cpp (kinds: ConfigurableJoint.cpp, HingeJoint.cpp, FixedJoint.cpp):
  //     step 3 (prepareJoints) and step 6 (checkBreaks) ---
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  void destroyConstraint(physics_detail::JointState& s);
  bool buildJoint(Joint& j);
  void frameJoint(Joint& j);
  // The joint's anchor, axes or anchoring mode differ from those its frames were built from.
  bool frameInputsChanged(const Joint& j) const;
  void prepareJoints(float h);
  void applyJointSettings(Joint& j);
  void applyDrives(Joint& j, float h);
  void checkBreaks();
  void jointsOfBodyChanged(Rigidbody& b);

  // --- WheelPass.cpp: step 3, wheels cast their rays and push their bodies ---
  void addWheel(WheelCollider& w);
  void removeWheel(WheelCollider& w);
  void updateWheels(float h);
  // A ray that skips triggers and the given body's colliders, filtered by the layer matrix.
  bool wheelRay(const Vec3& from, const Vec3& dir, float length, const Rigidbody* ignore, int layer, RaycastHit& hit);

  // --- StepAndWriteBack.cpp: steps 4 and 5 ---
  void simulate(float h);
  void writeBack();
  // How far o now reaches outside its broadphase box (m, 0 when inside).
  static float outsideBox(const btCollisionObject* o);
  // Triggers on a body the step moved follow it, and the slack grows to cover all of them.
  void readyQueriesAfterMove(physics_detail::BodyState& s);
  void measureAllSlack();

  // --- PairFilter.cpp: the facts Bullet's callbacks read during step 4 ---
  bool collidersInteract(const Collider& a, const Collider& b) const;
  // Some ignore pair names a and b (read from a's own list).
  static bool ignoredPair(const Collider& a, const Collider& b);
  void refreshFlags(btCollisionObject* o, const physics_detail::Actor& a);
  void refreshFlagsOf(Collider& c);  // its objects' flags and its shape's (refreshShapeFlags)
  void refreshShapeFlags(Collider& c);
  void cleanPairsOf(btCollisionObject* o);
  void cleanPairsOf(Collider& c);
  void cleanAllPairs();
  // Adds the overlapping pairs of o (of every object) that the broadphase filter now accepts.
  void refindPairs(btCollisionObject* o);
  void refindAllPairs();
  static uint64_t pairKey(const Collider& a, const Collider& b);
  // The object gained its first contact listener or lost its last: re-mark what it stands for.
  void contactListenersChanged(GameObject& g);

  // --- ContactPairs.cpp: step 7, pair tracking ---
  void collectPairs();
  void endPairsOf(Collider& c);
  void freePair(int slot);
  int findPair(btPersistentManifold* m, Collider* ca, Collider* cb, bool trigger);

  // --- EventDelivery.cpp: the end of step 7, and ends from removals while touching ---
  void deliver();
  void deliverEvent(const physics_detail::PendingEvent& e);

  // Body pose helpers.
  btTransform bodyFrame(const Rigidbody& b) const;  // transform pose of the body
  btTransform shapeWorld(const Collider& c) const;  // world pose of a collider's shape frame
};

}  // namespace engine

