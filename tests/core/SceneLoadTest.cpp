// Trackers set up from a scene file, the way designers place them: every field is read by
// name, references resolve, and the loaded tracker pulls its body onto the target.
#include "core/CoreComponents.h"
#include "core/PositionTracker.h"
#include "core/TransformTracker.h"
#include "core/ZovTransformMirror.h"
#include "engine/assets/Assets.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Quat;
using engine::Vec3;

namespace {

// Four root objects, and the test reads them by position in this list: Target, Hand, Bone, Mirror.
// References are given by name, or by a slash path such as "Hand/Palm" for a child. Some fields
// are left out on purpose (x and z on the first tracker, positionDerivative on the second), so the
// test can also see that a missing field keeps its default.
const char* kScene = R"({"objects": [
  {"name": "Target", "position": [0.3, 1, 0], "euler": [0, 45, 0]},
  {"name": "Hand", "position": [0, 1, 0], "children": [{"name": "Palm", "position": [0, 0, 0.05]}],
   "components": [
     {"type": "SphereCollider", "radius": 0.05},
     {"type": "Rigidbody", "useGravity": false},
     {"type": "PositionTracker", "TransTarget": "Target", "Attach": "Hand/Palm", "PositionProportional": 200,
      "PositionDerivative": 20, "RotationProportional": 0.5, "RotationDerivative": 0.05, "multiply": 0.8,
      "maxError": 2, "y": false, "rotZ": false, "massRelative": true, "targetQuaternion": [0, 0, 0, 1]}]},
  {"name": "Bone", "components": [
     {"type": "TransformTracker", "target": "Target", "local": true, "massRelative": true, "tensor": 0.2,
      "positionProportional": 50, "rotationDerivative": 0.2}]},
  {"name": "Mirror", "components": [
     {"type": "ZovTransformMirror", "target": "Bone", "source": "Target", "Local": false, "onlyRotation": true}]}
]})";

TEST(CoreSceneLoad, TrackersLoadByFieldNameAndTrack) {
  const testsupport::TempDir dir("core_scene");
  fs::create_directories(dir / "scenes");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loader opens it.
  std::ofstream(dir / "scenes/Hands.json") << kScene;

  engine::World world;
  world.addSystem<engine::PhysicsWorld>(world);
  auto& assets = world.addSystem<engine::Assets>(world, dir.path());
  // Both sets of component types go into the registry before the load, since the file names its
  // components only by type string.
  engine::registerPhysicsComponents(assets.registry());
  registerCoreComponents(assets.registry());
  std::vector<GameObject*> roots;
  std::string error;
  ASSERT_TRUE(assets.loadObjectsFile(dir / "scenes/Hands.json", roots, error)) << error;
  // Palm is a child of Hand, so it doesn't count as a root. The check is fatal because the lines
  // below index up to roots[3].
  ASSERT_EQ(roots.size(), 4u);

  GameObject& target = *roots[0];
  GameObject& hand = *roots[1];
  auto* pt = hand.getComponent<PositionTracker>();
  ASSERT_NE(pt, nullptr);
  EXPECT_EQ(pt->TransTarget.get(), &target.transform());
  EXPECT_EQ(pt->Attach.get(), hand.transform().find("Palm"));
  // Exact comparison: a decimal such as 0.05 in the file must end up as the very same float as the
  // literal 0.05f.
  EXPECT_EQ(pt->PositionProportional, 200.0f);
  EXPECT_EQ(pt->PositionDerivative, 20.0f);
  EXPECT_EQ(pt->RotationProportional, 0.5f);
  EXPECT_EQ(pt->RotationDerivative, 0.05f);
  EXPECT_EQ(pt->multiply, 0.8f);
  EXPECT_EQ(pt->maxError, 2.0f);
  EXPECT_FALSE(pt->y);
  // x and z aren't in the file, so switching y off must not touch the other axis flags.
  EXPECT_TRUE(pt->x && pt->z);
  EXPECT_FALSE(pt->rotZ);
  EXPECT_TRUE(pt->massRelative);
  EXPECT_EQ(pt->targetQuaternion, Quat::identity());

  auto* tt = roots[2]->getComponent<TransformTracker>();
  ASSERT_NE(tt, nullptr);
  EXPECT_EQ(tt->target.get(), &target.transform());
  EXPECT_TRUE(tt->local && tt->massRelative);
  EXPECT_EQ(tt->tensor, 0.2f);
  EXPECT_EQ(tt->positionProportional, 50.0f);
  EXPECT_EQ(tt->positionDerivative, 10.0f) << "fields left out keep their defaults";
  EXPECT_EQ(tt->rotationDerivative, 0.2f);

  auto* mirror = roots[3]->getComponent<ZovTransformMirror>();
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(mirror->target.get(), &roots[2]->transform());
  EXPECT_EQ(mirror->source.get(), &target.transform());
  EXPECT_FALSE(mirror->Local);
  EXPECT_TRUE(mirror->onlyRotation);

  auto* rb = hand.getComponent<engine::Rigidbody>();
  ASSERT_NE(rb, nullptr);
  // 360 frames of 1/90 s are 4 s, enough for the tracker to settle. The palm starts at (0, 1,
  // 0.05), so it has 0.3 m to go in x and -0.05 m in z.
  for (int i = 0; i < 360; ++i) world.frame(1.0f / 90.0f);
  // The scene never sets this field, so the tracker has to find the body by itself. That is why
  // it's checked only after frames have run.
  EXPECT_EQ(pt->rigid.get(), rb) << "the body on the same object";
  // The palm reaches the target in x and z; y is masked in the body frame (the body keeps
  // turning about y only, so the body's y stays the world's y).
  const Vec3 palm = hand.transform().find("Palm")->position();
  EXPECT_NEAR(palm.x, 0.3f, 0.01f);
  EXPECT_NEAR(palm.z, 0.0f, 0.01f);
  // A NaN in the rotation wouldn't show up in the two distance checks above.
  EXPECT_TRUE(rb->position().isFinite() && rb->rotation().isFinite());
}

}  // namespace
