/*
 * Collects one hand's finger bones from a humanoid animator. The side picks a table of five
 * proximal bones, and each finger's other two joints are found by walking down first children. The
 * order of that table decides each finger's index in the list.
 */
#include "player/HandRef.h"

#include "engine/animation/Animator.h"
#include "engine/runtime/Log.h"

using engine::HumanBone;

namespace {

// Both tables must name the same finger at the same index; the thumb, for instance, is entry 4 in
// each.
constexpr HumanBone kLeftFingers[5] = {HumanBone::LeftIndexProximal, HumanBone::LeftMiddleProximal,
                                       HumanBone::LeftRingProximal, HumanBone::LeftLittleProximal,
                                       HumanBone::LeftThumbProximal};
constexpr HumanBone kRightFingers[5] = {HumanBone::RightIndexProximal, HumanBone::RightMiddleProximal,
                                        HumanBone::RightRingProximal, HumanBone::RightLittleProximal,
                                        HumanBone::RightThumbProximal};

// Accepts null so lookups can be chained: a missing proximal bone gives a null mid, and that gives
// a null tip.
engine::Transform* firstChild(engine::Transform* t) { return t && t->childCount() > 0 ? t->child(0) : nullptr; }

}  // namespace

HandRef::HandRef(engine::Animator* animator, HandSide handside, const FingerTuning* tuning, engine::Log* log) {
  if (animator)
    Init(*animator, handside, tuning);
  else if (log)
    log->error("Animator Invalid");
}

// Call it once per object. Entries are appended without clearing, so a second call would put its
// fingers at indices 5 to 9.
void HandRef::Init(engine::Animator& animator, HandSide handside, const FingerTuning* tuning) {
  const HumanBone* bones = nullptr;
  HumanBone handBone = HumanBone::LeftHand;
  if (handside == HandSide::LeftHand) {
    bones = kLeftFingers;
  } else if (handside == HandSide::RightHand) {
    bones = kRightFingers;
    handBone = HumanBone::RightHand;
  }
  if (bones) {
    for (int i = 0; i < 5; ++i) InitFinger(bones[i], animator, tuning);
    hand = animator.boneTransform(handBone);
  }
  // This says that Init ran, not that bones were found; ask each finger's present() for that.
  isValid = true;
}

void HandRef::InitFinger(HumanBone bone, engine::Animator& animator, const FingerTuning* tuning) {
  engine::Transform* root = animator.boneTransform(bone);
  engine::Transform* mid = firstChild(root);
  engine::Transform* tip = firstChild(mid);
  if (root && mid && tip)
    fingers.emplace_back(root, mid, tip, tuning);
  else
    fingers.emplace_back();  // absent: keeps the other fingers at their places
}

void HandRef::visit(engine::FieldVisitor& v) {
  v.state("isValid", isValid);
  v.state("hand", hand);
  v.state("fingers", fingers);
}
