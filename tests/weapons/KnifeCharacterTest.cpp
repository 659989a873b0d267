// A knife in a character built from the character template: the chest bleeds, and once the
// knife is pushed in past 5 cm the character hears of the wound every frame.
#include "tests/character/CharacterWorld.h"
#include "weapons/WeaponComponents.h"
#include "weapons/ZovKnifePhysics.h"

namespace {

using chartest::CharacterWorld;
using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

TEST(KnifeInACharacter, ChestBleedsAndReportsWoundsPastFiveCentimetres) {
  CharacterWorld w;
  registerWeaponComponents(w.assets->registry());
  GameObject* c = w.spawnCharacter();
  ASSERT_NE(c, nullptr);
  w.run(1.0);  // standing
  Transform* chest = c->transform().find("physical/Hips/Spine/Chest");
  ASSERT_NE(chest, nullptr);
  ASSERT_EQ(chest->gameObject().layer(), ZovKnifePhysics::kCharacterBodyLayer);
  int wounds = 0;
  c->getComponent<CommonNPCTriggers>()->OnNPCKnife.add([&wounds] { ++wounds; });

  // The knife template, 0.5 m in front of the chest, pointing at it.
  GameObject* t = w.assets->templateObject("Knife");
  ASSERT_NE(t, nullptr);
  const Vec3 target = chest->position();
  const Vec3 from = target + Vec3{0, 0, 0.5f};
  GameObject& knife = engine::instantiate(*t, from, Quat::lookRotation(target - from));
  auto& k = *knife.getComponent<ZovKnifePhysics>();
  Rigidbody& body = *knife.getComponent<Rigidbody>();
  body.setUseGravity(false);
  w.step();
  body.setVelocity((target - from).normalized() * 2.0f);
  for (int i = 0; i < 90 && k.connectedObjects.empty(); ++i) w.step();
  ASSERT_FALSE(k.connectedObjects.empty());
  GameObject* stuckIn = k.connectedObjects[0].mainObject.get();
  ASSERT_NE(stuckIn, nullptr);
  EXPECT_EQ(stuckIn->layer(), ZovKnifePhysics::kCharacterBodyLayer);
  int blood = 0;
  for (const Transform* ch : stuckIn->transform().children()) blood += ch->gameObject().name() == "KnifeBlood" ? 1 : 0;
  EXPECT_EQ(blood, 1);

  // Pushed in and held there: each body part the knife is more than 5 cm into reports once per
  // frame (the knife may be in more than one part of the same character).
  wounds = 0;
  int deep = 0;
  for (int i = 0; i < 60 && !k.connectedObjects.empty(); ++i) {
    if (i < 20) body.addForce(knife.transform().forward() * 4.0f);
    w.step();
    for (const ZovKnifedObject& e : k.connectedObjects)
      deep += e.npcTrigger && e.penetrationDepth > ZovKnifePhysics::kWoundDepth ? 1 : 0;
  }
  EXPECT_GT(deep, 0);
  EXPECT_EQ(wounds, deep);
}

}  // namespace
