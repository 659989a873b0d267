// The character yard (build index 4) played headless as the game runs it: three characters of
// different heights stand upright on their spheres where they were placed, the active ragdoll on
// its test driver stands on its own feet away from them, the player's rig stands at the edge,
// and nothing is logged as an error.
#include "app/GameSetup.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "ragdoll/RagdollTest.h"
#include "ragdoll/ZovActiveRagdoll.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using namespace engine;

float tiltOf(const Transform& t) { return std::acos(std::clamp(dot(t.up(), Vec3::up()), -1.0f, 1.0f)) * 57.29578f; }

TEST(CharacterYard, ThreeCharactersStandUprightWhereTheyWerePlaced) {
  const testsupport::TempDir data("character_yard");
  World w;
  zovapp::GameSetupOptions o;
  o.dataDir = data.path();
  ASSERT_TRUE(zovapp::setUpGameWorld(w, std::move(o)));
  std::string error;
  ASSERT_TRUE(zovapp::loadSceneArgument(w, "4", error)) << error;
  Scene& s = w.scene();
  const char* names[] = {"Characters/CharacterShort", "Characters/Character", "Characters/CharacterTall"};
  Vec3 start[3];
  for (int i = 0; i < 3; ++i) {
    GameObject* c = s.find(names[i]);
    ASSERT_NE(c, nullptr) << names[i];
    start[i] = c->transform().position();
  }
  GameObject* dummy = s.find("RagdollTestDummy");
  ASSERT_NE(dummy, nullptr);
  const Vec3 dummyStart = dummy->transform().position();
  for (int i = 0; i < 3; ++i) EXPECT_GT(distance(dummyStart, start[i]), 3.0f) << "the ragdoll stands apart";
  for (int i = 0; i < 180; ++i) w.frame(1.0f / 90.0f);

  {
    SCOPED_TRACE("RagdollTestDummy");
    auto* driver = dummy->getComponent<ZovRagdoll::RagdollTest>();
    auto* rig = dummy->getComponent<ZovRagdoll::ZovActiveRagdoll>();
    ASSERT_TRUE(driver && rig);
    EXPECT_TRUE(driver->alive) << "not knocked down";
    ASSERT_FALSE(rig->ragdollBones.empty());
    const Transform& hips = *rig->hips()->physical;
    EXPECT_LT(tiltOf(hips), 15.0f);
    Vec3 drift = hips.position() - dummyStart;
    drift.y = 0;
    EXPECT_LT(drift.magnitude(), 0.3f) << "standing where it was placed";
    Transform* head = dummy->transform().find("Physical/Hips/Spine/Chest/UpperChest/Neck/Head");
    ASSERT_NE(head, nullptr);
    EXPECT_GT(head->position().y, 1.4f) << "on its feet";
  }
  for (int i = 0; i < 90; ++i) w.frame(1.0f / 90.0f);

  float heads[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    GameObject& c = *s.find(names[i]);
    auto* body = c.getComponent<ZovActiveRagdollPhysics>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isSetUp());
    EXPECT_EQ(body->positionTrackers.size(), 15u);
    EXPECT_LT(tiltOf(c.transform()), 2.0f);
    EXPECT_LT((c.transform().position() - start[i]).magnitude(), 0.05f) << "standing, not drifting";
    Transform* sphere = c.transform().find("LocoMotionSphere");
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->gameObject().layer(), 12);
    auto* skin = c.transform().find("animated")->gameObject().getComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    EXPECT_LT(skin->drawnMaterial().color.a, 0.5f) << "the twin is drawn faint";
    // The physical head is up where a standing person's head is.
    Transform* head = c.transform().find("physical/Hips/Spine/Chest/UpperChest/Neck/Head");
    ASSERT_NE(head, nullptr);
    heads[i] = head->position().y;
  }
  EXPECT_LT(heads[0], heads[1]);
  EXPECT_LT(heads[1], heads[2]);
  EXPECT_GT(heads[0], 1.3f);
  GameObject* player = s.findWithTag("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_LT(player->transform().position().z, -4.0f) << "the rig stands at the edge";
  // A first start logs that there is no save file yet; nothing else may fail.
  for (const LogEntry& e : w.log().entries())
    if (e.text != "File not found.") {
      EXPECT_NE(e.level, LogLevel::Error) << e.text;
    }
}

}  // namespace
