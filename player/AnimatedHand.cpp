/*
 * Bends one hand's fingers by blending two poses, one computed by finger physics and one copied
 * from a posed hand. Controller input only sets target angles; the physics step turns them into
 * the physics pose, and the frame step mixes that with the source pose and writes the bones. The
 * mixed pose is stored, so it can be written again without blending anew. Throughout, a zero
 * quaternion means that a joint has no rotation.
 */
#include "player/AnimatedHand.h"

#include "engine/math/MathUtil.h"

#include <algorithm>

namespace {

// The zero tests come first because a zero quaternion is no rotation to interpolate from. The ends
// return an input untouched, so a finished blend carries no rounding from slerp.
engine::Quat blend(const engine::Quat& a, const engine::Quat& b, float w) {
  if (a.isZero()) return b;
  if (b.isZero() || w <= 0.0f) return a;
  if (w >= 1.0f) return b;
  return engine::Quat::slerp(a, b, w);
}

void setLocal(engine::Transform* t, const engine::Quat& q) {
  if (t && !q.isZero()) t->setLocalRotation(q);
}

}  // namespace

AnimatedHand::AnimatedHand(engine::Animator* animator, HandSide handside, const FingerTuning* tun, engine::Log* log)
    : tuning(tun), targetHand(animator, handside, tun, log) {}

// With F = 60, trigger 1, grip 0.1 and primary held, the targets are 60, 15, 6, 6 and 18 degrees
// in the order index, middle, ring, little, thumb. Once grip reaches 0.2 the middle and ring
// fingers follow it instead, at 12 degrees.
void AnimatedHand::UpdateHand(float trigger, float grip, bool primary) {
  for (PhysicsFinger& f : targetHand.fingers) f.active = true;
  const float F = tuning ? tuning->angleFactor : FingerTuning{}.angleFactor;
  const bool gripOpen = grip < 0.2f;
  const float targets[5] = {F * trigger, gripOpen ? F * trigger * 0.25f : F * grip,
                            gripOpen ? F * trigger * 0.1f : F * grip, F * grip, primary ? F * 0.3f : 0.0f};
  // A hand may hold fewer than five fingers, none at all when default constructed, so the count is
  // limited by both lists.
  const size_t n = std::min<size_t>(5, targetHand.fingers.size());
  for (size_t i = 0; i < n; ++i) targetHand.fingers[i].targetAngle = targets[i];
}

void AnimatedHand::Update(float dt) {
  if (sourceHand) {
    if (!handposeAvailable) {
      handposeSource = HandRefToHandPose(*sourceHand);
      handposeAvailable = true;
    }
    // With swapTime 0.05 and dt 0.01 the weight moves by 0.2 a frame, a full blend in five frames.
    if (swapTime != 0) sourceHandposeWeight += dt / swapTime;
  } else {
    // Only the flag is cleared, so the next source is captured afresh; handposeSource keeps its
    // rotations because the fade out still blends from them.
    handposeAvailable = false;
    if (swapTime != 0) sourceHandposeWeight -= dt / swapTime;
  }
  // NaN (an infinite dt over an infinite swapTime) must not stick: it reads as no source.
  sourceHandposeWeight = std::isnan(sourceHandposeWeight) ? 0.0f : engine::clamp01(sourceHandposeWeight);
  handposeApplied = InterpolateHandpose(handposePhysics, handposeSource, sourceHandposeWeight);
  ApplyHandPose();
}

// Runs whether or not a source pose is showing, so the physics pose is current when the hand fades
// back to it. The bones are not written here; that waits for ApplyHandPose.
void AnimatedHand::UpdateFingerPhysics(engine::PhysicsWorld* physics, float h) {
  const size_t n = std::min<size_t>(Handpose::kFingerCount, targetHand.fingers.size());
  for (size_t i = 0; i < n; ++i) {
    PhysicsFinger& f = targetHand.fingers[i];
    f.UpdateFingerPhysics(physics, h);
    handposePhysics.fingers[i] = f.CalculateFingerRotations();
  }
}

void AnimatedHand::ApplyHandPose() {
  const size_t n = std::min<size_t>(Handpose::kFingerCount, targetHand.fingers.size());
  for (size_t i = 0; i < n; ++i) {
    PhysicsFinger& f = targetHand.fingers[i];
    const FingerLocalRotations& r = handposeApplied.fingers[i];
    setLocal(f.tip.get(), r.tip);
    setLocal(f.mid.get(), r.mid);
    setLocal(f.root.get(), r.root);
  }
}

Handpose AnimatedHand::HandRefToHandPose(const HandRef& handref) {
  Handpose p;
  const size_t n = std::min<size_t>(Handpose::kFingerCount, handref.fingers.size());
  for (size_t i = 0; i < n; ++i) {
    const PhysicsFinger& f = handref.fingers[i];
    // Skipping an absent finger leaves its entries zero, which blend reads as "take the other
    // pose".
    if (!f.present()) continue;
    p.fingers[i].root = f.root->localRotation();
    p.fingers[i].mid = f.mid->localRotation();
    p.fingers[i].tip = f.tip->localRotation();
  }
  return p;
}

Handpose AnimatedHand::InterpolateHandpose(const Handpose& pose1, const Handpose& pose2, float weight) {
  Handpose p;
  for (int i = 0; i < Handpose::kFingerCount; ++i) {
    const FingerLocalRotations& a = pose1.fingers[static_cast<size_t>(i)];
    const FingerLocalRotations& b = pose2.fingers[static_cast<size_t>(i)];
    FingerLocalRotations& o = p.fingers[static_cast<size_t>(i)];
    o.root = blend(a.root, b.root, weight);
    o.mid = blend(a.mid, b.mid, weight);
    o.tip = blend(a.tip, b.tip, weight);
  }
  return p;
}

void AnimatedHand::visit(engine::FieldVisitor& v) {
  v.state("handposeAvailable", handposeAvailable);
  v.state("sourceHandposeWeight", sourceHandposeWeight);
  v.state("swapTime", swapTime);
  v.state("targetHand", targetHand);
  v.state("handposePhysics", handposePhysics);
  v.state("handposeSource", handposeSource);
  v.state("handposeApplied", handposeApplied);
}
