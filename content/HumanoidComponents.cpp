#include "content/HumanoidComponents.h"

#include "content/HandModel.h"
#include "content/HumanoidDemoWalker.h"
#include "content/HumanoidModel.h"
#include "content/PosedHand.h"

void registerHumanoidComponents(engine::ComponentRegistry& r) {
  r.add<HumanoidModel>();
  r.add<HumanoidDemoWalker>();
  r.add<HandModel>();
  r.add<PosedHand>();
}
