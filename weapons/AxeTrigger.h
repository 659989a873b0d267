#pragma once
// AxeTrigger: the axe blade's trigger volume. Entering an object on the axe's AxeMask arms it
// (Triggerd) and remembers what to weld to: the first body found from the entered collider's
// object upwards, or none (the static world). Leaving that same object disarms it; so does the
// object's destruction (checked each frame).
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

class Axe;

class AxeTrigger final : public engine::Component {
  ZOV_COMPONENT(AxeTrigger)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  bool Triggerd = false;
  engine::Ref<Axe> axe;
  engine::Ref<engine::GameObject> FixedObject;      // the object the blade entered
  engine::Ref<engine::Rigidbody> ConnectedBody;     // what to weld to; none: the world
  engine::Ref<engine::Rigidbody> rigid;             // the axe's body, taken on the first enter
};
