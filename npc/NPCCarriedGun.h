#pragma once
// NPCCarriedGun: what a character's brain may do with the gun in its hand. The firearm
// (weapons/, above this library) implements it; the brain knows only this.
// - The gun is held while a FixedJoint on its object ties it to the hand; a joint that broke
//   (knocked or pulled out of the hand) or was destroyed means the gun is no longer held.
// - RequestChamberedShot(): one shot in the gun's next update with a cartridge guaranteed and no
//   magazine needed (the gun's spawn and bulletIn requests, set together).
// - UnUseNPC(): the carrier lets go or died: the joint goes, the gun becomes a normal prop.
#include "engine/scene/Component.h"

class NPCCarriedGun : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Gun";

  virtual void RequestChamberedShot() = 0;
  virtual void UnUseNPC() = 0;
  // A FixedJoint on the gun's object (it is in the hand).
  bool HeldByJoint() const;
};
