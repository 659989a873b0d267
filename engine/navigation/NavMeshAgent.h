#pragma once
// NavMeshAgent: walks its object along the navigation mesh towards a destination.
//
// Each frame (NavigationSystem): the agent takes its object's position (snapped onto the mesh)
// when something else moved the object since the agent last wrote it, re-plans when the
// destination or its own position jumped, steers along the path corners with `acceleration`
// up to `speed`, brakes to stop within `stoppingDistance` of the end, slides along the mesh and,
// with updatePosition, writes the object's position (plus baseOffset up); with updateRotation
// it turns the object about y towards its velocity at `angularSpeed`. With updatePosition off
// the agent only advances nextPosition; the game moves the object itself (and may set
// nextPosition to pull the agent back). The world needs a NavigationSystem (added at set-up);
// without one the agent logs an error when enabled and never moves.
#include "engine/navigation/NavMesh.h"
#include "engine/scene/Component.h"

#include <vector>

namespace engine {

class NavMeshAgent final : public Component {
  ZOV_COMPONENT(NavMeshAgent)
 public:
  void visit(FieldVisitor& v) override;
  void onEnable() override;
  void onDisable() override;

  // --- designer settings ---
  float radius = 0.5f;           // m: avoidance, and which of the system's baked agent sizes it walks on
  // m: how far other agents keep clear of this one's centre, for a body wider than the clearance
  // it needs from walls; 0: radius.
  float avoidanceRadius = 0.0f;
  float height = 2.0f;           // m
  float baseOffset = 0.0f;       // m: the object sits this far above the mesh
  float speed = 3.5f;            // m/s, top speed along the path
  float acceleration = 8.0f;     // m/s^2, for speeding up and braking
  float angularSpeed = 120.0f;   // degrees/s
  float stoppingDistance = 0.0f; // m: arrival is this close to the end of the path
  bool autoBraking = true;       // slow down before the end instead of overshooting
  bool updatePosition = true;
  bool updateRotation = true;

  // --- destination and path ---
  // Plans a path at once; false (status Invalid) when the agent or the point is off the mesh.
  bool setDestination(const Vec3& p);
  const Vec3& destination() const { return destination_; }
  bool hasPath() const { return hasPath_; }
  void resetPath();
  NavPathStatus pathStatus() const { return status_; }
  const std::vector<Vec3>& pathCorners() const { return corners_; }
  // Index into pathCorners() of the corner being walked to.
  size_t currentCorner() const { return corner_; }
  // Distance left along the path (m); 0 without a path.
  float remainingDistance() const { return remaining_; }
  bool isStopped = false;  // holds the agent in place (it brakes) while keeping the path

  // --- motion ---
  const Vec3& velocity() const { return velocity_; }
  void setVelocity(const Vec3& v);
  // Velocity the steering wants this frame (before acceleration limits).
  const Vec3& desiredVelocity() const { return desiredVelocity_; }
  // The simulated position on the mesh (the object's position less baseOffset when updatePosition).
  const Vec3& nextPosition() const { return position_; }
  void setNextPosition(const Vec3& p);
  bool isOnNavMesh() const { return onMesh_; }
  // Teleports onto the mesh point nearest p (within 2 m); keeps the destination (re-plans),
  // zeroes the velocity. False when no mesh point is near.
  bool warp(const Vec3& p);

  // Called by NavigationSystem once per frame: step = plan, then move. plan() works out the
  // velocity the path wants (desiredVelocity) and is false when the agent cannot move (no mesh,
  // not on it); move() walks with that velocity, or with the one a crowd chose in its place.
  struct CrowdStep {
    Vec3 velocity;      // m/s after avoidance and the acceleration limit
    Vec3 displacement;  // m walked this frame (horizontal part used)
  };
  void step(NavMesh* mesh, float dt);
  bool plan(NavMesh* mesh, float dt);
  void move(NavMesh& mesh, float dt, const CrowdStep* crowd);
  // The mesh under the agent was replaced (rebuilt): place again, re-plan to the destination.
  void meshChanged();

 private:
  NavMesh* currentMesh();
  bool ensurePlaced(NavMesh& mesh);
  void replan(NavMesh& mesh);
  void updateRemaining();

  Vec3 destination_{};
  bool hasDestination_ = false;
  bool hasPath_ = false;
  bool needsReplan_ = false;
  NavPathStatus status_ = NavPathStatus::Invalid;
  std::vector<Vec3> corners_;
  size_t corner_ = 0;  // index of the corner being walked to
  float remaining_ = 0;
  Vec3 target_{};          // this frame's corner (or the position without a path)
  bool lastCorner_ = true;
  Vec3 velocity_{};
  Vec3 desiredVelocity_{};
  Vec3 position_{};
  Vec3 lastWritten_{};
  bool placed_ = false;
  bool onMesh_ = false;
  bool written_ = false;
};

}  // namespace engine
