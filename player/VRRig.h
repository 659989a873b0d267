#pragma once
// VRRig: the avatar's body IK rig. Only the part the hand interactor reads is declared so far:
// the two hand maps and their rig targets (the IK targets of the avatar's hands). The rig's
// behaviour, its other fields and its registration for scene files come with the body rig
// itself; until then this type carries data only and has no hooks.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

// One tracked body part of the rig.
struct VRMap {
  engine::Ref<engine::Transform> attach;     // its local pose is the joint's offset from vrTarget
  engine::Ref<engine::Transform> vrTarget;   // the tracked object (head, controller, physical hand)
  engine::Ref<engine::Transform> rigTarget;  // the IK target transform this map writes
  engine::Ref<engine::Transform> hint;       // elbow hint (hands only)
  float scale = 1;                           // rig scale
  void visit(engine::FieldVisitor& v) {
    v.field("attach", attach);
    v.field("vrTarget", vrTarget);
    v.field("rigTarget", rigTarget);
    v.field("hint", hint);
    v.field("scale", scale);
  }
};

// One hand of the rig.
struct IKHand {
  float swapSpeed = 0.01f;  // s, time for a full blend between tracked and fixed hand pose
  VRMap hand;
  void visit(engine::FieldVisitor& v) {
    v.field("swapSpeed", swapSpeed);
    v.field("hand", hand);
  }
};

class VRRig final : public engine::Component {
  ZOV_COMPONENT(VRRig)
 public:
  void visit(engine::FieldVisitor& v) override {
    v.field("leftHand", leftHand);
    v.field("rightHand", rightHand);
  }
  IKHand leftHand;
  IKHand rightHand;
};
