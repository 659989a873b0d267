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

// Adds a component to a fresh object, lets its visit function report its fields to a collector,
// and compares the collected name lists with literal ones. No frame is run, so the lists come from
// components that have not been updated. Kinds built on the brain base go through a second helper,
// which checks that the base's names come first and returns the rest for comparison.
template <class T>
coretest::FieldNameCollector collect(engine::World& world) {
  coretest::FieldNameCollector c;
  world.scene().createObject(T::kTypeName).template addComponent<T>().visit(c);
  return c;
}

// Comparing whole vectors checks spelling, order and completeness together, so renaming, moving or
// adding a visited field fails here.
TEST(NPCFieldNames, CombatAndFaceComponents) {
  engine::World world;
  const auto combat = collect<CombatAnimator>(world);
  EXPECT_EQ(combat.names,
            (Names{"boxing", "isShooting", "gunRotationOffset", "maxBoxingPauseTime", "boxingProgressLeft",
                   "boxingProgressRight", "leftBoxing", "rightBoxing", "animator", "rightHandIKTarget",
                   "leftHandIKTarget", "rightHandIKHint", "leftHandIKHint", "leftHand", "rightHand",
                   "rightHandIKTargetAtRestBoxing", "leftHandIKTargetAtRestBoxing", "shootingTarget",
                   "rightHandIKPos", "leftHandIKPos", "rightHandIKWeight", "leftHandIKWeight", "boxingPauseTime"}));
  // State fields appear in the full list above as well, in the same relative order; a new state
  // field therefore has to be added to both lists.
  EXPECT_EQ(combat.state, (Names{"boxingProgressLeft", "boxingProgressRight", "leftBoxing", "rightBoxing", "leftHand",
                                 "rightHand", "rightHandIKPos", "leftHandIKPos", "rightHandIKWeight",
                                 "leftHandIKWeight", "boxingPauseTime"}));
  EXPECT_EQ(collect<EyeAnimation>(world).names, (Names{"eyes", "speed"}));
  // An empty list means that visit reports no field at all, so a scene has nothing to set on this
  // component.
  EXPECT_TRUE(collect<BloodOnStart>(world).names.empty());
}

}  // namespace

#include "npc/AlienNPCLogik.h"
#include "npc/BaseNPCLogic.h"
#include "npc/BoxingHand.h"
#include "npc/EnemyNPCLogic.h"
#include "npc/NPCLogik.h"
#include "npc/ZombieNPCLogik.h"

namespace {

// The kinds that derive from the brain base list its fields first, then their own.
template <class T>
Names ownNames(engine::World& world, const Names& base) {
  Names all = collect<T>(world).names;
  EXPECT_GE(all.size(), base.size());
  EXPECT_TRUE(std::equal(base.begin(), base.end(), all.begin())) << T::kTypeName << " starts with the base's fields";
  // Skips as many names as the base has: with 9 names in all and 5 in the base, the last 4 are
  // returned.
  return Names(all.begin() + static_cast<long>(std::min(base.size(), all.size())), all.end());
}

TEST(NPCFieldNames, CharacterKinds) {
  engine::World world;
  // The base list is read from the base component itself, so a field added there needs no change
  // in the expectations below.
  const Names base = collect<BaseNPCLogic>(world).names;
  EXPECT_EQ(ownNames<NPCLogik>(world, base), (Names{"speed", "waitTilStart", "waitTilStartCounter", "animator"}));
  EXPECT_EQ(ownNames<EnemyNPCLogic>(world, base),
            (Names{"combatAnimator", "speed", "maxShootingInterval", "shootingInterval", "shootingCounter", "gun",
                   "layerMask"}));
  EXPECT_EQ(ownNames<ZombieNPCLogik>(world, base),
            (Names{"attackingClip", "idleClip", "walingClip", "speed", "layerMask", "source", "cam", "animator"}));
  // This kind is collected directly, without the base prefix check, so its expected list is
  // complete and starts with its own first field.
  const auto alien = collect<AlienNPCLogik>(world);
  EXPECT_EQ(alien.names, (Names{"alive", "attack", "targetPlayer", "attackRadius", "attackIntervall", "ballSpeed",
                                "minDistance", "velocityFactor", "target", "player", "headTransform",
                                "plasmaBallPrefab", "plasmaEffect", "agent", "rigid", "ragdoll", "attackCounter",
                                "effectTime"}));
  EXPECT_EQ(alien.state, (Names{"target", "player", "agent", "rigid", "ragdoll", "attackCounter"}));
  EXPECT_TRUE(collect<BoxingHand>(world).names.empty());
}

}  // namespace
