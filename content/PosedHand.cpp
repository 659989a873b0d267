/*
 * Builds the bones of up to two hands and bends their finger joints into a stored pose.
 * checkFields bounds the height and angles that onCreate uses. onCreate works in a fixed order:
 * bones first, then the avatar on the animator, then the bends through a HandRef made from that
 * animator. Without an animator the bones stay in their rest pose.
 */
#include "content/PosedHand.h"

#include "content/HandSkeleton.h"
#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "player/HandRef.h"

#include <cmath>

using engine::Quat;
using engine::Transform;

void PosedHand::visit(engine::FieldVisitor& v) {
  v.field("height", height);
  v.field("index", index);
  v.field("middle", middle);
  v.field("ring", ring);
  v.field("pinky", pinky);
  v.field("thumb", thumb);
}

// Returns an empty string when all is well, otherwise the first problem found. NaN needs its own
// test because it would pass the range comparisons; exactly 180 or -180 degrees is accepted.
std::string PosedHand::checkFields() const {
  if (!std::isfinite(height) || height < 0.5f || height > 2.5f)
    return "height: must be within [0.5, 2.5] m, got " + std::to_string(height);
  const char* names[5] = {"index", "middle", "ring", "pinky", "thumb"};
  const PosedFinger* f[5] = {&index, &middle, &ring, &pinky, &thumb};
  for (int i = 0; i < 5; ++i)
    for (const engine::Vec3* e : {&f[i]->root, &f[i]->mid, &f[i]->tip})
      for (float a : {e->x, e->y, e->z})
        if (!std::isfinite(a) || std::fabs(a) > kMaxBend)
          return std::string(names[i]) + ": joint angles must be within [-180, 180] degrees";
  return {};
}

void PosedHand::onCreate() {
  engine::Scene& s = scene();
  const char* sideNames[2] = {"Left", "Right"};
  for (HandSide side : {HandSide::LeftHand, HandSide::RightHand}) {
    Transform* at = transform().find(sideNames[static_cast<int>(side)]);
    if (!at || at->childCount() > 0) continue;  // absent, or a copy that keeps its bones
    buildHandBones(s, side, height, 0, *at);
  }
  engine::Animator* animator = gameObject().getComponent<engine::Animator>();
  if (!animator) return;
  animator->setAvatar(makeHandAvatar("Hand"));
  // Paired by position with the fingers of HandRef, so a changed order here would bend the wrong
  // finger.
  const PosedFinger* pose[5] = {&index, &middle, &ring, &pinky, &thumb};
  for (HandSide side : {HandSide::LeftHand, HandSide::RightHand}) {
    HandRef bones(animator, side, nullptr, nullptr);
    for (size_t i = 0; i < bones.fingers.size() && i < 5; ++i) {
      PhysicsFinger& f = bones.fingers[i];
      const PosedFinger& p = *pose[i];
      const engine::Vec3* angles[3] = {&p.root, &p.mid, &p.tip};
      Transform* joints[3] = {f.root.get(), f.mid.get(), f.tip.get()};
      // Missing joints are skipped, so a hand with fewer bones still gets the rest of its pose.
      // Multiplying on the right applies the angles in the joint's own axes, which is what lets x
      // mean curl whichever way the finger points.
      for (int k = 0; k < 3; ++k)
        if (Transform* j = joints[k])
          j->setLocalRotation(j->localRotation() * Quat::euler(angles[k]->x, angles[k]->y, angles[k]->z));
    }
  }
}
