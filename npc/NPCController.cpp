/*
 * Looks up the brain and the input device afresh in each physics step. A missing device reads as
 * zero input, which orders a stop rather than leaving the last spin in force.
 */
#include "npc/NPCController.h"

#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/XRSystem.h"
#include "npc/BaseNPCLogic.h"

#include <cmath>

using namespace engine;

void NPCController::visit(FieldVisitor& v) { v.field("factor", factor); }

void NPCController::onPhysicsStep() {
  BaseNPCLogic* brain = gameObject().getComponent<BaseNPCLogic>();
  if (!brain) return;
  const XRDevice* device = XRSystem::device(world());
  const float h = device ? device->axis("Horizontal") : 0.0f;
  const float v = device ? device->axis("Vertical") : 0.0f;
  // The length of both axes together is tested: 0.08 on each gives about 0.113 and passes, though
  // neither exceeds 0.1 alone.
  if (std::sqrt(h * h + v * v) > kDeadZone)
    brain->SetTragetAngularVelocity(Vec3{v * factor, 0, -h * factor});
  else
    brain->SetTragetAngularVelocity(Vec3{});
}
