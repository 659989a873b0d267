#pragma once
// VRMap: one tracked body part of the avatar rig (head or hand). It carries the avatar joint's
// offset from the tracked object (attach's local pose) and writes the IK target transform
// (rigTarget) from the tracked object (vrTarget) each IK pass.
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "player/ZovTransform.h"

namespace engine {
class Log;
}

struct VRMap {
  static constexpr const char* kMissingDependencies = "VR IK dependencies not set!";

  engine::Ref<engine::Transform> attach;     // its local pose is the joint's offset from vrTarget
  engine::Ref<engine::Transform> vrTarget;   // the tracked object (head, controller, physical hand)
  engine::Ref<engine::Transform> rigTarget;  // the IK target transform this map writes
  engine::Ref<engine::Transform> hint;       // elbow hint (hands only)
  float scale = 1;                           // rig scale (the head's: the avatar parent's y scale)

  // Head target with a neck model. Facing n: vrTarget's forward (its up vector instead while
  // the up vector's y is at most 0.2 scale, i.e. looking steeply down), flattened and
  // normalised (zero when nearly vertical). With f = forward.y, the target is vrTarget's
  // position + n (attach.z + 0.15 scale f) + up (attach.y + 0.2 scale max(-f, 0)), so looking
  // down pulls it back and lifts it; its rotation is vrTarget's times attach's local rotation.
  // Does nothing without vrTarget; writes nothing without rigTarget.
  void MapHead();
  // Writes rigTarget: with the offset, attach's local pose carried through vrTarget; without,
  // vrTarget's world pose. Missing vrTarget or rigTarget: logs kMissingDependencies (info) on
  // `log` when given and writes nothing.
  void Map(bool useOffset, engine::Log* log);
  // The pose Map(true) would write, leaving rigTarget alone. Without vrTarget (a set-up error,
  // reported by Map) it returns `fallback`.
  ZovTransform Mapped(const ZovTransform& fallback = {}) const;

  void visit(engine::FieldVisitor& v) {
    v.field("attach", attach);
    v.field("vrTarget", vrTarget);
    v.field("rigTarget", rigTarget);
    v.field("hint", hint);
    v.field("scale", scale);
  }

 private:
  // attach's local pose, or no offset when attach is missing.
  engine::Vec3 offsetPosition() const;
  engine::Quat offsetRotation() const;
};
