/*
 * Feeds Detour's crowd with agents whose position and velocity are owned outside it, and reports
 * what the simulation made of them. A frame runs set() for the agents, one update(), then
 * velocity() and displacement(). set() ends by recording the crowd's position in before_, so
 * displacement() is the part update() walked and leaves out the correction set() applied. An id is
 * the agent's slot in Detour; valid() screens it, so an inactive or out-of-range id does nothing
 * or reads as zero.
 */
#include "engine/navigation/NavCrowd.h"

#include "engine/navigation/NavMesh.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Neighbours are looked for this many radii around an agent (and at least this far, so small
// agents still see someone coming at walking speed), and the avoidance looks this far ahead.
constexpr float kQueryRadii = 12.0f;
constexpr float kMinQueryRange = 2.5f;  // m
constexpr float kSeparationWeight = 2.0f;
constexpr unsigned char kAvoidFlags = DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;

dtCrowdAgentParams paramsFor(const NavCrowdAgent& a) {
  dtCrowdAgentParams p{};
  p.radius = std::max(a.radius, 0.01f);
  p.height = std::max(a.height, 0.01f);
  p.maxAcceleration = std::max(a.maxAcceleration, 0.0f);
  // The limit is raised to what the path asks for: maxSpeed 3.5 with a desired velocity of length
  // 5 gives 5.
  p.maxSpeed = std::max({a.maxSpeed, a.desiredVelocity.magnitude(), 0.0f});
  // Radius 0.5 looks 6 m around; radius 0.1 would give 1.2 m and is lifted to 2.5.
  p.collisionQueryRange = std::max(p.radius * kQueryRadii, kMinQueryRange);
  p.pathOptimizationRange = p.collisionQueryRange;
  p.separationWeight = kSeparationWeight;
  p.updateFlags = 0;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}

}  // namespace

NavCrowd::NavCrowd(NavMesh& mesh) : mesh_(mesh) {}

NavCrowd::~NavCrowd() { dtFreeCrowd(crowd_); }

std::unique_ptr<NavCrowd> NavCrowd::create(NavMesh& mesh, int capacity, std::string& error) {
  if (capacity < 1 || capacity > kMaxCapacity) return error = "crowd capacity out of range", nullptr;
  std::unique_ptr<NavCrowd> c(new NavCrowd(mesh));
  c->crowd_ = dtAllocCrowd();
  // The largest agent radius sizes the crowd's proximity grid and placement search; agents
  // larger than this still work, only their neighbour search is coarser.
  if (!c->crowd_ || !c->crowd_->init(capacity, 1.0f, mesh.detourMesh())) return error = "crowd init failed", nullptr;
  // Slot 0 is the one paramsFor() selects through obstacleAvoidanceType.
  dtObstacleAvoidanceParams oa = *c->crowd_->getObstacleAvoidanceParams(0);
  oa.adaptiveDivs = 7;
  oa.adaptiveRings = 2;
  oa.adaptiveDepth = 3;
  c->crowd_->setObstacleAvoidanceParams(0, &oa);
  c->capacity_ = capacity;
  c->before_.assign(static_cast<size_t>(capacity), Vec3{});
  return c;
}

bool NavCrowd::valid(int id) const {
  if (id < 0 || id >= capacity_) return false;
  const dtCrowdAgent* ag = crowd_->getAgent(id);
  return ag && ag->active;
}

int NavCrowd::add(const NavCrowdAgent& a) {
  if (size_ >= capacity_ || !a.position.isFinite()) return -1;
  const dtCrowdAgentParams p = paramsFor(a);
  const int id = crowd_->addAgent(&a.position.x, &p);
  if (id < 0) return -1;
  const dtCrowdAgent* ag = crowd_->getAgent(id);
  // Detour hands out a slot even when it finds no polygon near the position, so the slot has to be
  // given back.
  if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
    crowd_->removeAgent(id);
    return -1;
  }
  ++size_;
  before_[static_cast<size_t>(id)] = {ag->npos[0], ag->npos[1], ag->npos[2]};
  return id;
}

void NavCrowd::remove(int id) {
  if (!valid(id)) return;
  crowd_->removeAgent(id);
  --size_;
}

void NavCrowd::set(int id, const NavCrowdAgent& a) {
  if (!valid(id) || !a.position.isFinite() || !a.velocity.isFinite() || !a.desiredVelocity.isFinite()) return;
  dtCrowdAgent* ag = crowd_->getEditableAgent(id);
  dtCrowdAgentParams p = paramsFor(a);
  // Gated on the last update's neighbours, so a lone agent is never steered by the mesh edges.
  if (ag->nneis > 0) p.updateFlags = kAvoidFlags;
  crowd_->updateAgentParameters(id, &p);

  const float d2 = dtVdist2DSqr(ag->npos, &a.position.x);
  // d2 ignores height, so only horizontal distance counts as a teleport. An agent the crowd holds
  // as invalid is re-placed at any distance, because it has no polygon to walk from.
  if (d2 > kTeleportDistance * kTeleportDistance || ag->state == DT_CROWDAGENT_STATE_INVALID) {
    const float* ext = crowd_->getQueryHalfExtents();
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusSucceed(mesh_.detourQuery()->findNearestPoly(&a.position.x, ext, mesh_.detourFilter(), &ref, nearest)) &&
        ref) {
      // Corridor and boundary describe the old place and must go with it. If no polygon was found,
      // the agent stays where the crowd had it.
      ag->corridor.reset(ref, nearest);
      ag->boundary.reset();
      ag->state = DT_CROWDAGENT_STATE_WALKING;
      dtVcopy(ag->npos, nearest);
    }
  } else if (d2 > 0.0f) {
    // The corridor stops at mesh edges, so npos is taken from it and may fall short of the
    // position given.
    ag->corridor.movePosition(&a.position.x, mesh_.detourQuery(), mesh_.detourFilter());
    dtVcopy(ag->npos, ag->corridor.getPos());
  }
  dtVcopy(ag->vel, &a.velocity.x);
  crowd_->requestMoveVelocity(id, &a.desiredVelocity.x);
  before_[static_cast<size_t>(id)] = {ag->npos[0], ag->npos[1], ag->npos[2]};
}

void NavCrowd::update(float dt) {
  if (size_ > 0 && dt > 0 && std::isfinite(dt)) crowd_->update(dt, nullptr);
}

Vec3 NavCrowd::velocity(int id) const {
  if (!valid(id)) return {};
  const float* v = crowd_->getAgent(id)->vel;
  return {v[0], v[1], v[2]};
}

Vec3 NavCrowd::displacement(int id) const {
  if (!valid(id)) return {};
  const float* p = crowd_->getAgent(id)->npos;
  return Vec3{p[0], p[1], p[2]} - before_[static_cast<size_t>(id)];
}

int NavCrowd::neighbourCount(int id) const { return valid(id) ? crowd_->getAgent(id)->nneis : 0; }

}  // namespace engine
