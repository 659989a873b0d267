/*
 * Rebuilds the lists of living characters per team from a fresh scene search on each update, so no
 * character has to sign off.
 */
#include "npc/BaseGameLogic.h"

#include "engine/scene/Scene.h"

#include <algorithm>

void BaseGameLogic::visit(engine::FieldVisitor& v) {
  v.field("maxTeams", maxTeams);
  v.state("teams", teams);
}

void BaseGameLogic::onUpdate() { UpdateTeams(); }

void BaseGameLogic::UpdateTeams() {
  // Clear the lists but keep their storage: the registry is rebuilt every frame.
  for (Team& t : teams) t.npcs.clear();
  size_t used = 0;
  scratch_.clear();
  scene().findObjectsOfType(scratch_);
  for (int team = 0; team < maxTeams && !scratch_.empty(); ++team) {
    for (CommonNPCTriggers* c : scratch_) {
      if (c->teamID != team || !c->alive) continue;
      const size_t index = static_cast<size_t>(team);
      if (teams.size() <= index) teams.resize(index + 1);
      used = std::max(used, index + 1);
      teams[index].npcs.emplace_back(c);
    }
  }
  // With living characters in teams 0 and 3 only, used is 4 and entries 1 and 2 stay empty.
  teams.resize(used);
}
