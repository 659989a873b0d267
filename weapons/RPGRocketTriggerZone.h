#pragma once
// RPGRocketTriggerZone: the launcher tube's entry volume; forwards what enters and leaves it to
// its launcher (set by the launcher on its first update).
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class RPG;

class RPGRocketTriggerZone final : public engine::Component {
  ZOV_COMPONENT(RPGRocketTriggerZone)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  engine::Ref<RPG> rpg;
};
