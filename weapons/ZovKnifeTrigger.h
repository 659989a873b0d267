#pragma once
// ZovKnifeTrigger: one of a knife's two trigger volumes (the tip or the blade). It forwards
// colliders on the knife's layerMask that belong to a rigid body to its ZovKnifePhysics; the
// blade flag is tested first.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class ZovKnifePhysics;

class ZovKnifeTrigger final : public engine::Component {
  ZOV_COMPONENT(ZovKnifeTrigger)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  bool tip = false;    // this is the tip volume
  bool knife = false;  // this is the blade volume
  engine::Ref<ZovKnifePhysics> knifePhysics;

 private:
  void forward(engine::Collider& other, bool enter);
};
