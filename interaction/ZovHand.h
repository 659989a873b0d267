#pragma once
// ZovHand: a plain per-hand record kept by grabbables for designers and debugging; no step of
// the system reads or writes it.
#include "core/PositionTracker.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "interaction/ZovIKZone.h"

class ZovInteractor;

struct ZovHand {
  bool left = true;
  bool handHover = false;
  bool grabbed = false;
  engine::Ref<ZovInteractor> zovInteractor;
  engine::Ref<engine::Transform> actualHand;
  engine::Ref<engine::Transform> physicalHand;
  engine::Ref<engine::Transform> animationAttach;
  engine::Ref<engine::Transform> trackerAttach;
  engine::Ref<ZovIKZone> activeIKZone;
  engine::Ref<PositionTracker> pt;
  void visit(engine::FieldVisitor& v);
};
