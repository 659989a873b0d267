#pragma once
// NavCrowd: local avoidance between the agents walking on one navigation mesh (Detour's crowd).
//
// The agents keep their own path following: each frame they tell the crowd where they are, how
// fast they move and the velocity their path wants (set()), the crowd bends that velocity away
// from nearby agents, limits the change by the agent's acceleration and pushes overlapping
// agents apart (update()), and the agents read back the velocity and the displacement it chose.
// Avoidance (velocity sampling against neighbours and the mesh edges) runs only for an agent
// that had a neighbour within its query range in the previous update: an agent on its own
// walks exactly the velocity its path asks for.
//
// A position given to set() that is more than kTeleportDistance from where the crowd has the
// agent re-places it there (a teleport: a leash, a warp, a moving parent); nearer ones are
// walked to along the surface. Owns no NavMesh: the mesh must outlive the crowd.
#include "engine/math/Vec3.h"

#include <memory>
#include <string>
#include <vector>

class dtCrowd;

namespace engine {

class NavMesh;

struct NavCrowdAgent {
  Vec3 position;         // on the mesh
  Vec3 velocity;         // m/s, the agent's current velocity
  Vec3 desiredVelocity;  // m/s, what its path wants this frame
  float radius = 0.5f;   // m
  float height = 2.0f;   // m
  float maxSpeed = 3.5f; // m/s
  float maxAcceleration = 8.0f;  // m/s^2
};

class NavCrowd {
 public:
  static constexpr float kTeleportDistance = 1.0f;  // m
  static constexpr int kMaxCapacity = 4096;

  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Null with error set when the mesh cannot carry a crowd or capacity is outside 1..kMaxCapacity.
  static std::unique_ptr<NavCrowd> create(NavMesh& mesh, int capacity, std::string& error);

  NavMesh& mesh() const { return mesh_; }
  int capacity() const { return capacity_; }
  int size() const { return size_; }
  // An id for the agent, or -1 when the crowd is full or the position is not near the mesh.
  int add(const NavCrowdAgent& a);
  void remove(int id);
  // The agent's state before this frame's update (ids from add only).
  void set(int id, const NavCrowdAgent& a);
  void update(float dt);
  // After update: the velocity the crowd chose and the displacement it walked this frame.
  Vec3 velocity(int id) const;
  Vec3 displacement(int id) const;
  // Agents within the query range at the last update.
  int neighbourCount(int id) const;

 private:
  NavCrowd(NavMesh& mesh);
  bool valid(int id) const;

  NavMesh& mesh_;
  dtCrowd* crowd_ = nullptr;
  int capacity_ = 0;
  int size_ = 0;
  std::vector<Vec3> before_;  // per id: the crowd's position after set(), before update()
};

}  // namespace engine
