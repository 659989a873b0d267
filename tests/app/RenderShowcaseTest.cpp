// The render showcase scene (build index 1) played headless as a player would see it: the
// fountain keeps a steady stream, the props are drawn by their meshes and seen from the head,
// the walking character's skin is bound to its bones and moves with them.
#include "app/GameSetup.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

#include <filesystem>

namespace {

using namespace engine;

TEST(RenderShowcase, RunsHeadlessWithWhatAPlayerWouldSee) {
  const testsupport::TempDir data("render_showcase");
  World w;
  zovapp::GameSetupOptions o;
  o.dataDir = data.path();
  ASSERT_TRUE(zovapp::setUpGameWorld(w, std::move(o)));
  std::string error;
  ASSERT_TRUE(zovapp::loadSceneArgument(w, "1", error)) << error;
  Scene& s = w.scene();
  GameObject* walker = s.find("Walker");
  ASSERT_NE(walker, nullptr);
  auto* skin = walker->getComponent<SkinnedMeshRenderer>();
  ASSERT_NE(skin, nullptr);
  EXPECT_TRUE(skin->bindBones());
  RenderBounds before;
  skin->worldBounds(before);

  for (int i = 0; i < 180; ++i) w.frame(1.0f / 90.0f);

  // 60 particles a second living 1.2 s: after 2 s the stream holds 72.
  auto* fountain = s.find("Fountain")->getComponent<ParticleSystem>();
  EXPECT_TRUE(fountain->isPlaying());
  EXPECT_EQ(fountain->particleCount(), 72);
  // The pistol's parts are meshes the head can see; the screen behind the walker too.
  for (const char* path : {"Pistol/Slide", "Pistol/Handle", "Knife/Blade", "Screen"}) {
    SCOPED_TRACE(path);
    GameObject* g = s.find(path);
    ASSERT_NE(g, nullptr);
    auto* r = g->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->mesh(), nullptr);
    EXPECT_TRUE(r->isVisible());
  }
  // Both pistol parts share the steel or grip material: one change reaches every part.
  auto* slide = s.find("Pistol/Slide")->getComponent<MeshRenderer>();
  auto* barrel = s.find("Pistol/Barrel")->getComponent<MeshRenderer>();
  slide->sharedMaterial().color.r = 0.9f;
  EXPECT_EQ(barrel->drawnMaterial().color.r, 0.9f);
  // The walker walked: its skin's bounds moved with its bones.
  RenderBounds after;
  skin->worldBounds(after);
  EXPECT_GT(distance(before.center(), after.center()), 0.5f);
  // The lamps are on.
  EXPECT_TRUE(s.find("RedLamp")->getComponent<Light>()->isActiveAndEnabled());
}

}  // namespace
