#pragma once
// IKHand: one hand of the avatar rig. Each IK pass (step) it maps the tracked hand and blends
// the hand goal between that tracked pose and the pose where the grab fixed the hand:
//   - while the interactor reports an IK target: the target's local pose in its parent is
//     captured once per grip, and the weight rises by dt / swapSpeed per pass when a posed
//     grip (animatedHand.handposeAvailable) serves the hand, else jumps to 1;
//   - otherwise the weight falls by dt / swapSpeed per pass;
//   - the fixed pose follows the captured parent while it exists, also after release, so the
//     blend back to the controller follows the released object.
// swapSpeed 0 (or less) blends at once.
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "player/HandIKSource.h"
#include "player/VRMap.h"
#include "player/ZovTransform.h"

class AnimatedHand;

namespace engine {
class Log;
}

struct IKHand {
  float swapSpeed = 0.01f;  // s, time for a full blend between tracked and fixed hand pose
  VRMap hand;
  float fixedIKWeight = 0;  // 0..1, towards the fixed grip pose
  bool fixedIKSet = false;  // the fixed grip pose was captured for the current grip
  engine::Ref<HandIKSource> zovInteractor;  // the physical hand's interactor (bound by the rig)
  engine::Ref<engine::Transform> sourceIKGrabbedParent;  // parent of the followed grip pose
  engine::Quat localRotation = engine::Quat::identity();  // grip pose in that parent's frame
  engine::Vec3 localPosition{};                            // m, in that parent's frame
  ZovTransform fixedHandIK;    // the fixed grip pose, world
  ZovTransform unfixedHandIK;  // the tracked hand pose of this pass, world
  ZovTransform handIK;         // the blended pose: the hand goal
  // The hand's fingers (from HandAnimation; owned there, bound and cleared by the rig).
  const AnimatedHand* animatedHand = nullptr;

  // One IK pass of dt seconds (scaled frame time); `log` hears missing map dependencies.
  void step(float dt, engine::Log* log);

  void visit(engine::FieldVisitor& v) {
    v.field("swapSpeed", swapSpeed);
    v.field("hand", hand);
    v.state("fixedIKWeight", fixedIKWeight);
    v.state("fixedIKSet", fixedIKSet);
    v.state("zovInteractor", zovInteractor);
    v.state("sourceIKGrabbedParent", sourceIKGrabbedParent);
    v.state("localRotation", localRotation);
    v.state("localPosition", localPosition);
    v.state("fixedHandIK", fixedHandIK);
    v.state("unfixedHandIK", unfixedHandIK);
    v.state("handIK", handIK);
  }
};
