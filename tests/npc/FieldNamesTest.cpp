// Scenes and templates reach the fields of the combat and face components by these names, in
// this order; brains and read-outs use the state ones, which files cannot set.
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "npc/BloodOnStart.h"
#include "npc/CombatAnimator.h"
#include "npc/EyeAnimation.h"
#include "tests/core/FieldNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

template <class T>
coretest::FieldNameCollector collect(engine::World& world) {
  coretest::FieldNameCollector c;
  world.scene().createObject(T::kTypeName).template addComponent<T>().visit(c);
  return c;
}

TEST(NPCFieldNames, CombatAndFaceComponents) {
  engine::World world;
  const auto combat = collect<CombatAnimator>(world);
  EXPECT_EQ(combat.names,
            (Names{"boxing", "isShooting", "gunRotationOffset", "maxBoxingPauseTime", "boxingProgressLeft",
                   "boxingProgressRight", "leftBoxing", "rightBoxing", "animator", "rightHandIKTarget",
                   "leftHandIKTarget", "rightHandIKHint", "leftHandIKHint", "leftHand", "rightHand",
                   "rightHandIKTargetAtRestBoxing", "leftHandIKTargetAtRestBoxing", "shootingTarget",
                   "rightHandIKPos", "leftHandIKPos", "rightHandIKWeight", "leftHandIKWeight", "boxingPauseTime"}));
  EXPECT_EQ(combat.state, (Names{"boxingProgressLeft", "boxingProgressRight", "leftBoxing", "rightBoxing", "leftHand",
                                 "rightHand", "rightHandIKPos", "leftHandIKPos", "rightHandIKWeight",
                                 "leftHandIKWeight", "boxingPauseTime"}));
  EXPECT_EQ(collect<EyeAnimation>(world).names, (Names{"eyes", "speed"}));
  EXPECT_TRUE(collect<BloodOnStart>(world).names.empty());
}

}  // namespace
