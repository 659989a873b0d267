#pragma once
// CharacterGunHold: puts a gun into a character's physical hand on a fixed joint, for character
// templates that carry one (the gunman). The hand bones exist only once HumanoidCharacter has
// built the body, so this runs at its first update: the gun object is placed at `localPosition`
// and `localEuler` in the hand bone's frame, detached from the character (it is its own body),
// and a FixedJoint on it ties it to the bone with breakForce / breakTorque, so a hard knock or
// the player's pull takes it out of the hand. Once done it does nothing more; a character
// without the bone (or a missing gun) logs one error line and carries nothing.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <string>

class CharacterGunHold final : public engine::Component {
  ZOV_COMPONENT(CharacterGunHold)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;

  engine::Ref<engine::GameObject> gun;  // the carried gun (a child of the character in the template)
  std::string bone = "RightHand";       // physical bone that holds it
  engine::Vec3 localPosition{0, -0.04f, 0.04f};  // m, in the bone's frame
  engine::Vec3 localEuler{0, 0, 0};              // degrees, in the bone's frame
  float breakForce = 600;   // N
  float breakTorque = 120;  // N m
};
