#pragma once
// PosedHand: the authored hand pose of a grip zone, as data. On creation it builds a procedural
// hand (see HandSkeleton.h) below each of its children named "Left" and "Right" (the hand bone
// on the child's own pose, so the child is the posed hand root a zone names), sets the hand
// avatar on the Animator of this object (declared before this component, so zones can name it)
// and bends every finger joint by the Euler angles of the pose fields, in degrees, on top of
// the rest pose: x closes the finger, z spreads it. The same pose serves both hands.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

struct PosedFinger {
  engine::Vec3 root, mid, tip;  // degrees
  void visit(engine::FieldVisitor& v) {
    v.field("root", root);
    v.field("mid", mid);
    v.field("tip", tip);
  }
};

class PosedHand final : public engine::Component {
  ZOV_COMPONENT(PosedHand)
 public:
  static constexpr float kMaxBend = 180.0f;  // degrees, per axis

  void visit(engine::FieldVisitor& v) override;
  std::string checkFields() const override;
  void onCreate() override;

  float height = 1.8f;  // m: proportions of a humanoid this tall
  // In the order index, middle, ring, pinky, thumb.
  PosedFinger index, middle, ring, pinky, thumb;
};
