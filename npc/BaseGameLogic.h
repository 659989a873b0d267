#pragma once
// BaseGameLogic: the registry of living characters by team number, on the scene object tagged
// "GameData". Every frame it empties `teams` and lists each CommonNPCTriggers in the scene whose
// alive flag is set under its teamID; team numbers below maxTeams only (others are not
// registered). `teams` grows only as far as the highest registered number, so teams without a
// living character below it are empty entries and a scene without characters has none.
#include "engine/scene/Component.h"
#include "npc/Team.h"

#include <vector>

class BaseGameLogic : public engine::Component {
  ZOV_COMPONENT(BaseGameLogic)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;
  // After the brains (order 0), which mirror their deaths into CommonNPCTriggers.alive, so the
  // registry of a frame already lacks the characters that died in it.
  int executionOrder() const override { return kExecutionOrder; }
  static constexpr int kExecutionOrder = 100;

  // Rebuilds `teams` from the scene now (onUpdate does it every frame).
  void UpdateTeams();

  int maxTeams = 10;
  std::vector<Team> teams;  // index = team number; run-time state

 private:
  std::vector<CommonNPCTriggers*> scratch_;  // kept to spare the per-frame allocation
};
