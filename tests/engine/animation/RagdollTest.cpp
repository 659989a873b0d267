#include "content/HumanoidRagdoll.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

namespace {

// Signed angle (degrees) of the rotation from parent to child about a parent-space axis
// (the twist part of their relative rotation).
float relativeAngle(const Transform& parent, const Transform& child, const Vec3& axis) {
  const Quat q = parent.rotation().inverse() * child.rotation();
  const Vec3 v{q.x, q.y, q.z};
  return 2.0f * std::atan2(dot(v, axis.normalized()), q.w) * 57.29578f;
}

}  // namespace

TEST(HumanoidRagdoll, DroppedOnTheFloorSettlesWithoutExploding) {
  for (float height : {1.55f, 1.8f, 1.9f}) {
    World world;
    world.time().setFixedDeltaTime(1.0f / 90.0f);
    world.addSystem<PhysicsWorld>(world);
    GameObject& floor = world.scene().createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().setSize({20, 1, 20});
    GameObject& root = world.scene().createObject("physical");
    root.transform().setPositionAndRotation({0, 0.6f, 0}, Quat::euler(10, 30, 5));  // tilted, so it folds
    const HumanoidRagdoll r = buildHumanoidRagdoll(world.scene(), makeHumanoidSkeleton(height), root.transform());
    ASSERT_EQ(std::count(r.joints.begin(), r.joints.end(), nullptr), 1);  // all but the hips

    float minKnee = 1e9f, minElbow = 1e9f, maxGap = 0;
    for (int step = 0; step < 90 * 5; ++step) {
      world.frame(1.0f / 90.0f);
      for (size_t i = 0; i < r.bodies.size(); ++i) {
        const Vec3 p = r.bodies[i]->transform().position();
        ASSERT_TRUE(p.isFinite()) << height << " body " << i << " step " << step;
        ASSERT_LT(p.magnitude(), 5.0f) << height << " body " << i << " flew off at step " << step;
        // A body's origin is its joint: it must stay where the parent body holds it.
        const int parent = HumanoidRagdoll::kParentBody[i];
        if (parent >= 0) {
          // Where the parent body carries this joint: the child's rest offset, through the bone
          // chain between them (a rigid part of the parent, e.g. hips -> spine -> chest).
          const Transform& ct = r.bodies[i]->transform();
          maxGap = std::max(maxGap, distance(ct.position(), ct.parent()->transformPoint(ct.localPosition())));
        }
      }
      for (HumanBone knee : {HumanBone::LeftLowerLeg, HumanBone::RightLowerLeg}) {
        const size_t i = static_cast<size_t>(std::find(HumanoidRagdoll::kBodyBones.begin(),
                                                       HumanoidRagdoll::kBodyBones.end(), knee) -
                                             HumanoidRagdoll::kBodyBones.begin());
        const Transform& c = r.bodies[i]->transform();
        minKnee = std::min(minKnee, relativeAngle(*c.parent(), c, {1, 0, 0}));
      }
      for (HumanBone elbow : {HumanBone::LeftLowerArm, HumanBone::RightLowerArm}) {
        const size_t i = static_cast<size_t>(std::find(HumanoidRagdoll::kBodyBones.begin(),
                                                       HumanoidRagdoll::kBodyBones.end(), elbow) -
                                             HumanoidRagdoll::kBodyBones.begin());
        const Transform& c = r.bodies[i]->transform();
        const float s = elbow == HumanBone::LeftLowerArm ? -1.0f : 1.0f;
        minElbow = std::min(minElbow, relativeAngle(*c.parent(), c, {0, -s, 0}));
      }
    }
    float maxSpeed = 0, minY = 1e9f, maxY = -1e9f;
    for (Rigidbody* b : r.bodies) {
      maxSpeed = std::max(maxSpeed, b->velocity().magnitude());
      minY = std::min(minY, b->transform().position().y);
      maxY = std::max(maxY, b->transform().position().y);
    }
    EXPECT_LT(maxSpeed, 0.1f) << height;  // at rest
    EXPECT_GT(minY, -0.05f) << height;    // nothing sank through the floor
    EXPECT_LT(maxY, 0.5f) << height;      // lying down, not standing or stacked
    EXPECT_GT(minKnee, -8.0f) << height;  // knees never bent forwards
    EXPECT_GT(minElbow, -8.0f) << height; // nor elbows backwards
    EXPECT_LT(maxGap, 0.02f) << height;   // joints held together
  }
}
