/*
 * Gives the registry one entry per component type of this library. A new component class needs its
 * own include and add call here before this function registers it.
 */
#include "content/HumanoidComponents.h"

#include "content/CharacterGunHold.h"
#include "content/HandModel.h"
#include "content/HumanoidCharacter.h"
#include "content/HumanoidGrabVolumes.h"
#include "content/HumanoidDemoWalker.h"
#include "content/HumanoidModel.h"
#include "content/HumanoidPhysicalSkin.h"
#include "content/PosedHand.h"

void registerHumanoidComponents(engine::ComponentRegistry& r) {
  r.add<HumanoidModel>();
  r.add<HumanoidDemoWalker>();
  r.add<HandModel>();
  r.add<HumanoidCharacter>();
  r.add<HumanoidGrabVolumes>();
  r.add<HumanoidPhysicalSkin>();
  r.add<PosedHand>();
  r.add<CharacterGunHold>();
}
