/*
 * Pairs a bone of the animated model with the same bone of the physical model and equips the
 * physical one to be driven and grabbed. Construction does all the work: the constructor secures a
 * tuning record, AddTracker resolves both transforms and attaches the tracker, and AddZovGrab
 * comes last. If an animator or the bone is missing, references stay null, so TargetToSource
 * checks them before use.
 */
#include "ragdoll/RagdollBone.h"

#include "core/PDTuning.h"
#include "engine/runtime/Log.h"
#include "engine/scene/GameObject.h"
#include "interaction/ZovGrabInteractable.h"

namespace ZovRagdoll {

RagdollBone::RagdollBone(engine::Animator* animatedA, engine::Animator* physicalA, engine::HumanBone b,
                         std::shared_ptr<TransformTrackerTuning> t, engine::Log& log)
    : animatedAnimator(animatedA), physicalAnimator(physicalA), bone(b), tuning(std::move(t)) {
  // A region left without a record gets its own: the tensor write below and the strength ramp
  // must never write through a null record.
  if (!tuning) tuning = std::make_shared<TransformTrackerTuning>();
  AddTracker(log);
}

void RagdollBone::AddTracker(engine::Log& log) {
  if (!animatedAnimator || !physicalAnimator) {
    log.info("Animated not set!");
    return;
  }
  animated = animatedAnimator->boneTransform(bone);
  physical = physicalAnimator->boneTransform(bone);
  if (!animated || !physical) return;  // a model without this bone: nothing to track
  engine::GameObject& g = physical->gameObject();
  ZovTransformTracker& tracker = g.addComponent<ZovTransformTracker>();
  tracker.tuning = tuning;
  tracker.source = animated;
  tracker.Setup();
  // Only the hips get a counter-body here, looked up on the parent of the animated model's root;
  // without a parent or a body there, the list is left as it is.
  if (bone == engine::HumanBone::Hips)
    if (engine::Transform* root = animatedAnimator->transform().parent())
      if (auto* mainBody = root->gameObject().getComponent<engine::Rigidbody>()) tracker.counterbodies.emplace_back(mainBody);
  // The record is shared, so this replaces the tensor for every tracker holding it, including a
  // value set beforehand.
  tuning->tensor = kBoneTensor;
  boneTracker = &tracker;
  rb = g.getComponent<engine::Rigidbody>();
  AddZovGrab();
}

void RagdollBone::AddZovGrab() {
  if (!physical) return;
  ZovGrabInteractable& grab = physical->gameObject().addComponent<ZovGrabInteractable>();
  grab.tuning = PDTuning(2000, 200, 1, 0.1f);
  grab.twoHandGrab = true;
  grab.climbable = true;
  grab.ignoreGrabbedEntrys = true;
  grab.forceGrabbable = false;
  zovGrab = &grab;
}

void RagdollBone::TargetToSource() {
  if (!animated || !physical) return;
  // Only rotation is copied; the physical bone's position is not written.
  if (tuning && tuning->local) physical->setLocalRotation(animated->localRotation());
  else physical->setRotation(animated->rotation());
  if (boneTracker) boneTracker->ResetTracker();
}

void RagdollBone::visit(engine::FieldVisitor& v) {
  v.state("animatedAnimator", animatedAnimator);
  v.state("physicalAnimator", physicalAnimator);
  v.state("animated", animated);
  v.state("physical", physical);
  v.state("rb", rb);
  v.state("boneTracker", boneTracker);
  v.state("zovGrab", zovGrab);
}

}  // namespace ZovRagdoll
