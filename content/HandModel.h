#pragma once
// HandModel: builds the procedural stand-alone hand (HandSkeleton.h) when created and gives
// its object an Animator whose avatar maps the hand bones, so finger animation (HandAnimation)
// and grip zones (ZovIKZone) find the bones as they would on a humanoid.
//
// Each side is built below its parent (leftParent / rightParent; unset: this object), which
// must lie below this object: the animator finds bones only there. In the player rig the
// model sits on the rig root and the hands on the physical hands, which they then follow.
// `curl` bends every finger joint when built: a posed hand for a grip zone.
// A copy of an already built model (a template clone) keeps its bones and builds nothing.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class HandModel final : public engine::Component {
  ZOV_COMPONENT(HandModel)
 public:
  float height = 1.8f;  // m, the owner's standing height (0.5..2.5): sets the hand's size
  bool left = true;     // build the left hand
  bool right = true;    // build the right hand
  engine::Ref<engine::Transform> leftParent;
  engine::Ref<engine::Transform> rightParent;
  engine::Vec3 offset{0, 0, -0.06f};  // m, the hand bone's position in its parent
  float curl = 0;                     // deg at every finger joint

  void visit(engine::FieldVisitor& v) override;
  void onCreate() override;
};
