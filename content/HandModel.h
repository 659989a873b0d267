#pragma once
// HandModel: a drawn hand for a player's physical hand: the humanoid's hand and finger bones
// built below this object and a skinned hand mesh on them, fingers pointing along the
// object's forward axis with the palm centred on it. `curl` closes every finger (0 open, 1 a
// fist); with followGrip it is the grip of this side's controller each frame (when the world
// has an XR device), else whatever game code or the designer sets.
#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

class HandModel final : public engine::Component {
  ZOV_COMPONENT(HandModel)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onCreate() override;
  void onUpdate() override;

  bool left = false;
  float height = 1.8f;  // m: hand proportions of a humanoid this tall
  float curl = 0.0f;    // 0..1
  bool followGrip = true;

 private:
  void applyCurl();
  float appliedCurl_ = -1.0f;  // the curl the finger bones show
};
