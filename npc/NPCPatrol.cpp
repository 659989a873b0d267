/*
 * Walks through a list of points in a loop, pausing at each, with the base class doing the moving
 * and turning. The index, the pause timer and the arrival count carry the progress from frame to
 * frame.
 */
#include "npc/NPCPatrol.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/runtime/World.h"
#include "engine/scene/FieldVisitor.h"

using namespace engine;

void NPCPatrol::visit(FieldVisitor& v) {
  BaseNPCLogic::visit(v);
  v.field("points", points);
  v.field("speed", speed);
  v.field("waitTime", waitTime);
  v.state("next", next);
  v.state("waited", waited);
  v.state("arrivals", arrivals);
}

void NPCPatrol::onFirstUpdate() { InitBaseLogic(); }

void NPCPatrol::onUpdate() {
  UpdateNPC();
  if (!status.alive || points.empty()) return;
  // Guards the lookup below against an index that no longer fits the list, for instance after
  // points were removed.
  if (next < 0 || next >= static_cast<int>(points.size())) next = 0;
  const Vec3 target = points[static_cast<size_t>(next)];
  Vec3 offset = target - transform().position();
  // Height is ignored, so a point above or below the character's origin can still be reached.
  offset.y = 0;
  if (offset.magnitude() <= behaviour.minDistance) {
    waited += world().time().deltaTime();
    if (waited >= waitTime) {
      waited = 0;
      ++arrivals;
      // With three points the index runs 0, 1, 2, 0. The target was copied earlier, so the walk
      // turns to the new point in the next frame.
      next = (next + 1) % static_cast<int>(points.size());
    }
  }
  MoveTowardsTarget(target, speed, true);
  if (NavMeshAgent* a = agent.get()) TurnTowards(a->transform().position());
}
