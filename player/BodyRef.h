#pragma once
// BodyRef: on the rig root tagged "Player", the one place where other systems find the
// avatar's body components (grip zones, vehicles). Designer-set references only.
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "player/HandAnimation.h"
#include "player/VRFootIK.h"
#include "player/VRRig.h"

#include <vector>

class BodyRef final : public engine::Component {
  ZOV_COMPONENT(BodyRef)
 public:
  void visit(engine::FieldVisitor& v) override {
    v.field("vrRig", vrRig);
    v.field("handAnimation", handAnimation);
    v.field("vrFootIK", vrFootIK);
    v.field("vehicleColliders", vehicleColliders);
  }

  engine::Ref<VRRig> vrRig;
  engine::Ref<HandAnimation> handAnimation;
  engine::Ref<VRFootIK> vrFootIK;
  std::vector<engine::Ref<engine::Collider>> vehicleColliders;  // body colliders vehicles switch
};
