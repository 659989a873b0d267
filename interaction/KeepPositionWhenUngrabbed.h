#pragma once
// KeepPositionWhenUngrabbed: while any SimpleGrab of grabInter is selected, the object's local
// pose is remembered each frame; otherwise the remembered local pose is restored, so the object
// stays where it was let go. Starts from the local pose at the first update. Runs after the
// SimpleGrabs in each frame, so a release is seen in the frame it happens.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <vector>

class SimpleGrab;

class KeepPositionWhenUngrabbed final : public engine::Component {
  ZOV_COMPONENT(KeepPositionWhenUngrabbed)
 public:
  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return 1; }
  void onFirstUpdate() override;
  void onUpdate() override;

  std::vector<engine::Ref<SimpleGrab>> grabInter;
  engine::Quat lastLocalRot;
  engine::Vec3 lastLocalPos;
};
