#pragma once
// Team: the living characters of one team number, rebuilt every frame by BaseGameLogic.
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "npc/CommonNPCTriggers.h"

#include <vector>

struct Team {
  void visit(engine::FieldVisitor& v) { v.field("npcs", npcs); }

  std::vector<engine::Ref<CommonNPCTriggers>> npcs;
};
