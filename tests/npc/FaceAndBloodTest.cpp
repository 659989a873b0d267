// The two cosmetic components of a character: scrolling eyes and blood decals that lie flat
// and go away.
#include "engine/math/Quat.h"
#include "engine/render/MaterialAsset.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "npc/BloodOnStart.h"
#include "npc/EyeAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 90.0f;

// speed texture units per second of scaled time, on the shared material.
TEST(EyeAnimation, ScrollsTheSharedEyeTextureWithScaledTime) {
  for (float timeScale : {1.0f, 0.5f}) {
    SCOPED_TRACE(timeScale);
    World world;
    world.time().setTimeScale(timeScale);
    GameObject& m = world.scene().createObject("EyeMaterial");
    auto& eyes = m.addComponent<MaterialAsset>();
    eyes.material.mainTextureOffset = {0.1f, 0};
    auto& anim = world.scene().createObject("Face").addComponent<EyeAnimation>();
    anim.eyes = &eyes;
    anim.speed = {0.5f, -0.25f};
    for (int i = 0; i < 90; ++i) world.frame(kFrame);
    EXPECT_NEAR(eyes.material.mainTextureOffset.x, 0.1f + 0.5f * timeScale, 1e-4f);
    EXPECT_NEAR(eyes.material.mainTextureOffset.y, -0.25f * timeScale, 1e-4f);
  }
}

// Decals on a tilted, moving body: each leaves it where it was, keeps only a turn about the
// vertical (at random), stays while the body moves on, and is gone 10 s later.
TEST(BloodOnStart, TheDecalDetachesKeepsYawOnlyAndIsGoneAtTenSeconds) {
  World world;
  GameObject& body = world.scene().createObject("Body");
  body.transform().setPositionAndRotation({1, 2, 3}, Quat::euler(30, 40, 50));
  std::vector<Ref<GameObject>> decals;
  std::vector<Vec3> placed;
  for (int i = 0; i < 6; ++i) {
    GameObject& d = world.scene().createObject("Blood", &body.transform());
    d.transform().setLocalPosition({0.1f * i, 0.2f, 0});
    d.addComponent<BloodOnStart>();
    decals.push_back(&d);
    placed.push_back(d.transform().position());
  }
  world.frame(kFrame);
  body.transform().setPosition({5, 5, 5});
  std::set<int> yaws;
  for (size_t i = 0; i < decals.size(); ++i) {
    Transform& t = decals[i]->transform();
    EXPECT_EQ(t.parent(), nullptr);
    EXPECT_LT((t.position() - placed[i]).magnitude(), 1e-5f);
    EXPECT_LT((t.rotation() * Vec3::up() - Vec3::up()).magnitude(), 1e-5f) << "no tilt";
    yaws.insert(static_cast<int>(std::lround(t.rotation().eulerAngles().y)));
  }
  EXPECT_GT(yaws.size(), 3u) << "random turns";
  const int tenSeconds = static_cast<int>(10.0f / kFrame);
  for (int i = 1; i < tenSeconds - 2; ++i) world.frame(kFrame);
  for (const Ref<GameObject>& d : decals) EXPECT_TRUE(d) << "still there just before 10 s";
  for (int i = 0; i < 4; ++i) world.frame(kFrame);
  for (const Ref<GameObject>& d : decals) EXPECT_FALSE(d) << "gone at 10 s";
}

}  // namespace
