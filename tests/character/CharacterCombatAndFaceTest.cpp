// The character template's fighting arms, eyes and blood decals, on a character copied from the
// template the way scenes and spawners make one: each sits where it works (the combat IK moves
// the animated hands, the eyes ride the head and scroll, the decals leave and go).
#include "CharacterWorld.h"
#include "engine/animation/HumanBone.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/MeshRenderer.h"
#include "npc/BloodOnStart.h"
#include "npc/CombatAnimator.h"
#include "npc/EyeAnimation.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace chartest;
using engine::Animator;
using engine::HumanBone;
using engine::Ref;

struct Fighter {
  CharacterWorld w;
  GameObject* character = nullptr;
  GameObject* animated = nullptr;
  Animator* animator = nullptr;
  CombatAnimator* combat = nullptr;
  GameObject* target = nullptr;

  Fighter() {
    character = w.spawnCharacter();
    if (!character) return;
    Transform* a = character->transform().find("animated");
    if (!a) return;
    animated = &a->gameObject();
    animator = animated->getComponent<Animator>();
    combat = animated->getComponent<CombatAnimator>();
    // Where a gunman's brain would point it: a head before the character's chest.
    target = &w.world.scene().createObject("PlayerHead");
    target->transform().setPosition(animated->transform().position() + Vec3{0.1f, 1.35f, 0.5f});
    if (combat) combat->shootingTarget = &target->transform();
  }
  Vec3 hand(HandSide s) const {
    return animator->boneTransform(s == HandSide::LeftHand ? HumanBone::LeftHand : HumanBone::RightHand)->position();
  }
  float toTarget(HandSide s) const { return (hand(s) - target->transform().position()).magnitude(); }
};

TEST(CharacterCombat, AimingPutsTheAnimatedRightHandOnTheTarget) {
  Fighter f;
  ASSERT_TRUE(f.animator && f.combat) << "the CombatAnimator sits on the animated model's animator object";
  const float before = f.toTarget(HandSide::RightHand);
  f.combat->isShooting = true;
  f.w.run(2.5);
  EXPECT_EQ(f.combat->animator.get(), f.animator);
  EXPECT_GT(before, 0.2f);
  EXPECT_LT(f.toTarget(HandSide::RightHand), 0.02f);
  EXPECT_TRUE(f.character->getComponent<ZovActiveRagdollPhysics>()->isSetUp());
}

// Boxing at full weight: each fist at some moment reaches (nearly) the target and between
// punches comes back to its guard, which is in front of the body.
TEST(CharacterCombat, PunchesReachTheAnimatedFists) {
  Fighter f;
  ASSERT_TRUE(f.animator && f.combat);
  f.combat->boxing = true;
  f.w.run(2.0);
  std::array<float, 2> nearestTarget{1e9f, 1e9f}, nearestGuard{1e9f, 1e9f};
  for (int i = 0; i < static_cast<int>(15.0f / kStep); ++i) {
    f.w.step();
    for (HandSide s : {HandSide::LeftHand, HandSide::RightHand}) {
      const int k = static_cast<int>(s);
      nearestTarget[k] = std::min(nearestTarget[k], f.toTarget(s));
      nearestGuard[k] = std::min(nearestGuard[k], (f.hand(s) - f.combat->arm(s).ikTargetAtRestBoxing->position()).magnitude());
    }
  }
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LT(nearestTarget[k], 0.05f);
    EXPECT_LT(nearestGuard[k], 0.05f);
    const Vec3 guard = f.combat->arms[k].ikTargetAtRestBoxing->position() - f.animated->transform().position();
    EXPECT_GT(guard.z, 0.1f);
    EXPECT_GT(guard.x * (k == 0 ? -1.0f : 1.0f), 0.05f) << "each guard on its own side";
  }
}

// The eyes ride the animated head bone at the front of the face and scroll their shared
// material at the template's speed.
TEST(CharacterFace, EyesRideTheHeadAndScroll) {
  Fighter f;
  ASSERT_TRUE(f.animator);
  GameObject* eyes = nullptr;
  for (Transform* c : f.animator->boneTransform(HumanBone::Head)->children())
    if (c->gameObject().name() == "Eyes") eyes = &c->gameObject();
  ASSERT_NE(eyes, nullptr) << "the eyes are a child of the head bone";
  auto* scroll = eyes->getComponent<EyeAnimation>();
  ASSERT_NE(scroll, nullptr);
  engine::MaterialAsset* material = scroll->eyes.get();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->material.texture, "checker");
  std::vector<engine::MeshRenderer*> balls;
  eyes->getComponentsInChildren(balls, true);
  ASSERT_EQ(balls.size(), 2u);
  for (engine::MeshRenderer* b : balls) EXPECT_EQ(&b->sharedMaterial(0), &material->material) << "one shared material";

  f.w.run(1.0);
  EXPECT_NEAR(material->material.mainTextureOffset.x, 0.25f, 1e-3f);
  EXPECT_NEAR(material->material.mainTextureOffset.y, 0.0f, 1e-6f);
  const Vec3 head = f.animator->boneTransform(HumanBone::Head)->position();
  const Vec3 at = eyes->transform().position();
  EXPECT_GT(at.z - head.z, 0.05f) << "at the front of the face";
  EXPECT_GT(at.y, head.y);
  EXPECT_LT((at - head).magnitude(), 0.2f);
  const Vec3 feet = f.animated->transform().position();
  EXPECT_NEAR(at.y - feet.y, 0.94f * 1.8f, 0.05f) << "at eye height of a 1.8 m body";
}

// A copy of a live character keeps its own arms and eyes: every reference points into the copy.
TEST(CharacterFace, ACopyOfALiveCharacterDrivesItsOwnArmsAndEyes) {
  Fighter f;
  ASSERT_TRUE(f.combat);
  f.w.run(0.5);
  GameObject& copy = engine::instantiate(*f.character, {3, 0.2f, 0}, Quat::identity());
  f.w.step();
  Transform* animated = copy.transform().find("animated");
  ASSERT_NE(animated, nullptr);
  auto inCopy = [&](const Transform* t) { return t && t->isChildOf(copy.transform()); };
  std::vector<CombatAnimator*> combats;
  copy.getComponentsInChildren(combats, true);
  ASSERT_EQ(combats.size(), 1u);
  CombatAnimator& c = *combats[0];
  EXPECT_EQ(&c.gameObject(), &animated->gameObject());
  EXPECT_EQ(c.animator.get(), animated->gameObject().getComponent<Animator>());
  for (const CombatAnimator::Arm& arm : c.arms) {
    EXPECT_TRUE(inCopy(arm.ikTarget.get()));
    EXPECT_TRUE(inCopy(arm.ikHint.get()));
    EXPECT_TRUE(inCopy(arm.ikTargetAtRestBoxing.get()));
    EXPECT_TRUE(inCopy(arm.hand.get()));
  }
  std::vector<EyeAnimation*> eyes;
  copy.getComponentsInChildren(eyes, true);
  ASSERT_EQ(eyes.size(), 1u);
  ASSERT_TRUE(eyes[0]->eyes);
  EXPECT_TRUE(inCopy(&eyes[0]->eyes->transform()));
}

// Decals laid at creation (the count is the template's setting, bounded) leave the character,
// lie flat on the floor and are gone after 10 s.
TEST(CharacterFace, BloodDecalsDetachLieFlatAndGoAway) {
  struct Case {
    int setting, expected;
  };
  for (const Case c : {Case{2, 2}, Case{0, 0}, Case{9, HumanoidCharacter::kMaxBloodDecals}, Case{-3, 0}}) {
    SCOPED_TRACE(c.setting);
    CharacterWorld w;
    GameObject* t = w.assets->templateObject("NPCCharacter");
    ASSERT_NE(t, nullptr);
    HumanoidCharacter* settings = t->getComponent<HumanoidCharacter>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->bloodDecals, 2) << "the template's default";
    settings->bloodDecals = c.setting;
    GameObject* character = w.spawnCharacter();
    ASSERT_NE(character, nullptr);
    std::vector<Ref<GameObject>> decals;
    for (Transform* d : character->transform().children())
      if (d->gameObject().name() == "BloodDecal") {
        EXPECT_NE(d->gameObject().getComponent<BloodOnStart>(), nullptr);
        EXPECT_NE(d->gameObject().getComponent<engine::MeshRenderer>(), nullptr);
        decals.emplace_back(&d->gameObject());
      }
    ASSERT_EQ(static_cast<int>(decals.size()), c.expected);
    w.run(1.0);
    for (const Ref<GameObject>& d : decals) {
      ASSERT_TRUE(d);
      EXPECT_EQ(d->transform().parent(), nullptr);
      EXPECT_LT((d->transform().rotation() * Vec3::up() - Vec3::up()).magnitude(), 1e-5f);
      EXPECT_NEAR(d->transform().position().y, 0.005f, 0.01f) << "on the floor";
    }
    w.run(9.1);
    for (const Ref<GameObject>& d : decals) EXPECT_FALSE(d);
  }
}

}  // namespace
