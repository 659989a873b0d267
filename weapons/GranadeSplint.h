#pragma once
// GranadeSplint: the grenade's pin (or lever), a kinematic child body with its own grab
// component. When grabbed it comes away in the hand: detached from the grenade and simulated.
#include "engine/scene/Component.h"

class GranadeSplint final : public engine::Component {
  ZOV_COMPONENT(GranadeSplint)
 public:
  void visit(engine::FieldVisitor& v) override;
  // Bound by designers to the pin's grab event list.
  void OnGrabbed();
};
