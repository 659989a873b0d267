#pragma once
// NPCPatrol: a plain brain that walks its character from point to point, round and round. It
// walks to points[next] (MoveTowardsTarget, the point counted as in sight), faces where its agent
// leads, and once within behaviour.minDistance of the point stands there (the base logic's stop:
// the agent back on the body, the destination the body's own position) for waitTime seconds
// before heading for the next. Nothing else: no attack, no player. Dead, it does nothing.
//
// Used by scenes that show walking and avoidance (the arena) and by their tests and benches.
#include "engine/math/Vec3.h"
#include "npc/BaseNPCLogic.h"

#include <vector>

class NPCPatrol final : public BaseNPCLogic {
  ZOV_COMPONENT(NPCPatrol)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- designer settings ---
  std::vector<engine::Vec3> points;  // world positions, walked in order, then from the first again
  float speed = 6.0f;                // the Speed of MoveTowardsTarget: spin per metre of lead
  float waitTime = 1.0f;             // s standing at each point

  // --- state ---
  int next = 0;        // index of the point walked to
  float waited = 0;    // s stood at it so far
  int arrivals = 0;    // points reached since the start
};
