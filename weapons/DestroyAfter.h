#pragma once
// DestroyAfter: removes its object `lifetime` scaled seconds after its first update. Spent
// cases, popped cartridges and effects carry it so that firing leaves nothing behind for good.
#include "engine/scene/Component.h"

class DestroyAfter final : public engine::Component {
  ZOV_COMPONENT(DestroyAfter)
 public:
  void visit(engine::FieldVisitor& v) override { v.field("lifetime", lifetime); }
  std::string checkFields() const override;
  void onFirstUpdate() override;

  float lifetime = 5;  // s of scaled time
};
