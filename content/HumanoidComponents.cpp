#include "content/HumanoidComponents.h"

#include "content/HandModel.h"
#include "content/HumanoidGrabVolumes.h"
#include "content/HumanoidDemoWalker.h"
#include "content/HumanoidModel.h"
#include "content/HumanoidPhysicalSkin.h"

void registerHumanoidComponents(engine::ComponentRegistry& r) {
  r.add<HumanoidModel>();
  r.add<HumanoidDemoWalker>();
  r.add<HandModel>();
  r.add<HumanoidGrabVolumes>();
  r.add<HumanoidPhysicalSkin>();
}
