#pragma once
// DirectionTracker: a yaw-only frame at the head. Each frame it copies its source's local
// position (it is meant to be a sibling of the head camera, under the rig root) and turns to
// face the source's heading flattened onto the ground, world up kept vertical.
//
// Heading: the source's forward, or its up vector when the head looks steeply down (up's
// vertical component 0.2 or less), since then the up vector points where the face points.
// When the chosen vector is vertical (head upside down) there is no heading: the last yaw is
// kept rather than snapping to the world's forward.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class DirectionTracker final : public engine::Component {
  ZOV_COMPONENT(DirectionTracker)
 public:
  static constexpr float kSteepUp = 0.2f;  // up.y at or below this: use up as the heading

  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;

  engine::Ref<engine::Transform> source;  // normally the head camera
  engine::Vec3 handDir;                   // only its vertical component is cleared, each frame
};
