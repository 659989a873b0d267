#include "content/HumanoidRagdoll.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(HumanoidRagdoll, FifteenBodiesWithTheirPartsAndAdultMass) {
  World world;
  PhysicsWorld& pw = world.addSystem<PhysicsWorld>(world);
  GameObject& root = world.scene().createObject("physical");
  const HumanoidRagdoll r = buildHumanoidRagdoll(world.scene(), makeHumanoidSkeleton(1.8f), root.transform());
  for (size_t i = 0; i < r.bodies.size(); ++i) {
    ASSERT_NE(r.bodies[i], nullptr) << i;
    EXPECT_EQ(r.bodies[i]->gameObject().name(), humanBoneName(HumanoidRagdoll::kBodyBones[i]));
    EXPECT_EQ(r.bodies[i]->gameObject().layer(), 10);
  }
  EXPECT_NEAR(r.totalMass, 75.0f, 3.0f);
  // The spine's box rides on the hips body, the neck's capsule on the chest body.
  Collider* spine = r.hips->transform().find("Spine")->gameObject().getComponent<Collider>();
  ASSERT_NE(spine, nullptr);
  Collider* neck = r.hips->transform().find("Spine/Chest/UpperChest/Neck")->gameObject().getComponent<Collider>();
  ASSERT_NE(neck, nullptr);
  world.frame(1.0f / 90.0f);  // registers the bodies
  EXPECT_EQ(spine->attachedRigidbody(), r.bodies[0]);
  EXPECT_EQ(neck->attachedRigidbody(), r.bodies[1]);
  // Neighbours do not collide with each other.
  Collider* head = r.bodies[2]->gameObject().getComponent<Collider>();
  EXPECT_TRUE(pw.getIgnoreCollision(*neck, *head));
}
