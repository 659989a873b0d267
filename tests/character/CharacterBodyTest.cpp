// The character template as a body: it follows its walking twin and stays upright, resists a
// push less when weakened, turns its sphere's spin into walk parameters, and once limp its
// bones can be taken by the player's hand and lifted.
#include "CharacterWorld.h"
#include "GrabWorld.h"

#include "engine/math/MathUtil.h"
#include "interaction/ZovGrabInteractable.h"
#include "ragdoll/LocoMotionSphereAnimator.h"

#include <algorithm>

using namespace chartest;

namespace {

// Steers the sphere the way a brain does: its spin set before every step (rad/s, world).
void walk(CharacterWorld& w, GameObject& character, const Vec3& spin, double seconds) {
  Rigidbody& sphere = sphereOf(character);
  const int n = static_cast<int>(seconds / kStep + 0.5);
  for (int i = 0; i < n; ++i) {
    sphere.setAngularVelocity(spin);
    w.step();
  }
}

Transform* findBelow(Transform& root, const std::string& name) {
  for (Transform* c : root.children()) {
    if (c->gameObject().name() == name) return c;
    if (Transform* t = findBelow(*c, name)) return t;
  }
  return nullptr;
}

// A bone of the "animated" or "physical" model by its name.
Transform& boneOf(GameObject& character, const char* model, const char* name) {
  Transform* m = character.transform().find(model);
  Transform* t = m ? findBelow(*m, name) : nullptr;
  EXPECT_NE(t, nullptr) << model << " " << name;
  return *t;
}

constexpr const char* kHead = "Head";

}  // namespace

TEST(CharacterBody, EveryAvatarStandsThenWalksAfterItsSphereUpright) {
  for (float height : {1.55f, 1.75f, 1.9f}) {
    SCOPED_TRACE(height);
    CharacterWorld w;
    GameObject* c = w.spawnCharacter(0, 0, height);
    ASSERT_NE(c, nullptr);
    w.run(1.5);
    const Vec3 start = c->transform().position();
    EXPECT_LT(tiltOf(c->transform()), 2.0f);
    EXPECT_NEAR(start.y, 0.2f, 0.02f) << "resting on its sphere";
    EXPECT_LT((start - Vec3{0, 0.2f, 0}).magnitude(), 0.05f) << "nobody steers it: it stays where it stood";

    // 2.5 rad/s about x rolls it forward (+z) at about 1 m/s.
    walk(w, *c, {2.5f, 0, 0}, 3.0);
    const Vec3 moved = c->transform().position() - start;
    EXPECT_GT(moved.z, 2.4f);
    EXPECT_LT(std::fabs(moved.x), 0.3f);
    EXPECT_LT(tiltOf(c->transform()), 10.0f);
    // The physical skeleton keeps up with its walking twin.
    const float headGap = (boneOf(*c, "physical", kHead).position() - boneOf(*c, "animated", kHead).position()).magnitude();
    EXPECT_LT(headGap, 0.15f);
    EXPECT_LT(tiltOf(boneOf(*c, "physical", "Chest")), 15.0f);
    auto& anim = *bodyOf(*c).animator;
    EXPECT_TRUE(anim.getBool("IsMoving"));
    EXPECT_NEAR(anim.getFloat("DirY"), 1.0f, 1e-4f);
  }
}

TEST(CharacterBody, AWeakenedBodyTiltsFurtherUnderTheSamePush) {
  struct Case {
    float strength;
    float maxTilt = 0;  // degrees, measured
  };
  Case cases[] = {{1.0f}, {0.5f}};
  for (Case& k : cases) {
    CharacterWorld w;
    GameObject* c = w.spawnCharacter();
    ASSERT_NE(c, nullptr);
    w.run(1.0);
    ZovActiveRagdollPhysics& body = bodyOf(*c);
    body.strength = k.strength;
    w.step();
    // The same shove at the chest for 0.1 s.
    Rigidbody& chest = *boneOf(*c, "physical", "Chest").gameObject().getComponent<Rigidbody>();
    for (int i = 0; i < 9; ++i) {
      chest.addForce({400, 0, 0});
      w.step();
    }
    for (int i = 0; i < 180; ++i) {
      w.step();
      k.maxTilt = std::max(k.maxTilt, tiltOf(c->transform()));
    }
    if (k.strength == 1.0f) {
      EXPECT_LT(tiltOf(c->transform()), 3.0f) << "full strength recovers";
    }
  }
  EXPECT_GT(cases[0].maxTilt, 0.2f) << "the push is felt";
  EXPECT_GT(cases[1].maxTilt, 2.0f * cases[0].maxTilt) << "at half strength the upright tracker gives way more";
}

TEST(CharacterBody, SphereSpinDrivesTheWalkParameters) {
  struct Case {
    const char* name;
    Vec3 spin;  // rad/s in the model's frame
    bool moving;
    float dirX, dirY, speed;
  };
  const Case cases[] = {
      {"still", {0.005f, 0, 0}, false, 0, 0, 1},
      {"forward", {0.8f, 0, 0}, true, 0, 0.8f, 1.3f},
      {"sideways", {0, 0, 0.5f}, true, -0.5f, 0, 1.0f},
      {"fast", {3, 0, 0.2f}, true, -0.2f, 1, 0.5f + std::sqrt(9.04f)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CharacterWorld w;
    GameObject& npc = w.world.scene().createObject("NPC");
    // The model faces +x: the spin is read in its frame, not the world's.
    const Quat facing = Quat::euler(0, 90, 0);
    GameObject& model = spawnAnimatedHumanoid(w.world, 1.8f, "animated", &npc.transform());
    model.transform().setRotation(facing);
    GameObject& sphereObj = w.world.scene().createObject("Sphere");
    sphereObj.transform().setPosition({0, 10, 0});
    Rigidbody& sphere = sphereObj.addComponent<Rigidbody>();
    sphere.setUseGravity(false);
    sphere.setAngularDrag(0);
    auto& loco = npc.addComponent<LocoMotionSphereAnimator>();
    loco.animated = &model.transform();
    loco.locoMotionSphere = &sphere;
    loco.animator = model.getComponent<engine::Animator>();
    for (int i = 0; i < 60; ++i) {
      sphere.setAngularVelocity(facing * k.spin);
      w.step();
    }
    engine::Animator& a = *loco.animator;
    EXPECT_EQ(loco.isMoving, k.moving);
    EXPECT_EQ(a.getBool("IsMoving"), k.moving);
    EXPECT_NEAR(a.getFloat("DirX"), k.dirX, 1e-3f);
    EXPECT_NEAR(a.getFloat("DirY"), k.dirY, 1e-3f);
    EXPECT_NEAR(a.speed(), k.speed, 1e-3f);
    if (!k.moving) {
      EXPECT_EQ(loco.headsetLocalSpeed, Vec3{}) << "a spin under 0.01 rad/s is none";
    }
  }
}

// A limp body's bone taken by the player's left hand (scripted device) and lifted; the hand
// comes down onto `bone` and may take a neighbour whose trigger it touches first.
static void liftLimpBone(const char* bone, std::initializer_list<const char*> mayTake) {
  grabtest::GrabWorld w;
  addCharacterSystems(w.world);
  GameObject* t = engine::Assets::get(w.world)->templateObject("NPCCharacter");
  ASSERT_NE(t, nullptr);
  GameObject& c = engine::instantiate(*t, {0.5f, 0.2f, 1.2f}, Quat::identity());
  w.run(1.0);
  ZovActiveRagdollPhysics& body = bodyOf(c);
  ASSERT_TRUE(body.isSetUp());

  // Death as a brain does it: limp, and the sphere gone.
  body.ActivatePhysicsTracker(false);
  w.world.destroy(&sphereOf(c).gameObject());
  w.run(2.5);
  Transform& head = boneOf(c, "physical", kHead);
  EXPECT_LT(head.position().y, 0.6f) << "the limp body has collapsed";
  for (const auto& pt : body.positionTrackers) EXPECT_FALSE(pt->enabled());

  // The left hand comes down onto the bone, grips and lifts.
  Transform& hand = boneOf(c, "physical", bone);
  auto* grab = hand.gameObject().getComponent<ZovGrabInteractable>();
  ASSERT_NE(grab, nullptr);
  // Just above the middle of the bone where it lies now: a limp limb may still be rolling, so
  // the hand comes down in short moves after it and the grip closes as soon as it touches the
  // trigger.
  const engine::Collider& boneCollider = *hand.gameObject().getComponent<engine::Collider>();
  const auto above = [&] {
    const auto b = boneCollider.bounds();
    return Vec3{b.center.x, b.max().y + 0.04f, b.center.z};
  };
  w.move(0, w.toTracking(above() + Vec3{0, 0.25f, 0}), 0, 0.5);
  w.run(0.5);
  bool touching = false;
  for (int i = 0; i < 10 && !touching; ++i) {
    w.move(0, w.toTracking(above()), 0, 0.1);
    touching = w.runUntil([&] { return grab->leftHandHover; }, 0.1);
  }
  ASSERT_TRUE(touching) << "the hand touches the bone's trigger";
  const Vec3 spot = above();
  w.setGrip(0, 1.0f);
  // The hand touches the wrist's bones; it takes one of them.
  ZovGrabInteractable* held = nullptr;
  auto holding = [&] {
    for (const auto& g : body.grabInteractables)
      if (g && g->leftGrabbed) held = g.get();
    return held != nullptr;
  };
  ASSERT_TRUE(w.runUntil(holding, 0.5));
  bool expected = held == grab;
  for (const char* n : mayTake) expected = expected || held->gameObject().name() == n;
  EXPECT_TRUE(expected) << held->gameObject().name();
  // The grip point is where the hand holds the limb; it comes up with the hand.
  ASSERT_TRUE(held->leftAttach);
  const float before = held->leftAttach->position().y;
  w.move(0, w.toTracking(spot + Vec3{0, 0.6f, 0}), 1.0f, 1.0);
  w.run(1.5);
  EXPECT_TRUE(held->leftGrabbed);
  ASSERT_TRUE(held->leftAttach);
  EXPECT_GT(held->leftAttach->position().y, before + 0.4f) << "the limb comes up with the hand";
  EXPECT_GT(hand.position().y, 0.4f);
  // The grip stays in the hand; a body lifted by a hand, a foot or an upper arm hangs much of
  // its weight on the hand's drive, which then trails the controller by up to ~0.16 m (the
  // skeleton turns freely about the vertical at the hips, so more of it hangs off the limb).
  EXPECT_LT((held->leftAttach->position() - w.leftHand->position()).magnitude(), 0.18f) << "the grip point is on the controller";
}

TEST(CharacterBody, ALimpBodysBonesAreGrabbedByTheHandAndLifted) {
  liftLimpBone("RightLowerArm", {"RightHand", "RightUpperArm"});
}

// The lightest bones: a 0.45 kg hand on its twist stop between light links, and a foot on the
// floor. The grab's pull is scaled down on bones this light; at full gains the hand was thrown
// kilometres within a few tenths of a second of the grip.
TEST(CharacterBody, ALimpBodysLightBonesAreGrabbedAndLiftedWithoutBlowingUp) {
  struct Case {
    const char* bone;
    std::initializer_list<const char*> mayTake;
  };
  for (const Case& c : {Case{"RightHand", {"RightLowerArm"}}, Case{"LeftFoot", {"LeftLowerLeg"}}}) {
    SCOPED_TRACE(c.bone);
    liftLimpBone(c.bone, c.mayTake);
  }
}
