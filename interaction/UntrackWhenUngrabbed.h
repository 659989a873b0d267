#pragma once
// UntrackWhenUngrabbed: unless the SimpleGrab on the same object is selected, the object's local
// position is reset each frame to the one it had at the first update. Runs after the SimpleGrab
// in each frame, so the object is back in the frame the grip opens.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class PositionTracker;
class SimpleGrab;

class UntrackWhenUngrabbed final : public engine::Component {
  ZOV_COMPONENT(UntrackWhenUngrabbed)
 public:
  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return 1; }
  void onFirstUpdate() override;
  void onUpdate() override;

  engine::Ref<SimpleGrab> grab;            // the one on the same object (found on first update)
  engine::Ref<PositionTracker> posTracker;  // designer-set; not used
  engine::Vec3 StartLocalPos;
};
