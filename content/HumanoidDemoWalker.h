#pragma once
// HumanoidDemoWalker: a show piece for the viewer. It walks its object round a circle at
// `speed` (driving the animator's "Speed"), and in the IK pass reaches the right hand out to a
// point that circles in front of the chest, with the elbow hinted outwards and the head
// following the hand. Needs an Animator on the same object (HumanoidModel makes one).
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

class HumanoidDemoWalker final : public engine::Component {
  ZOV_COMPONENT(HumanoidDemoWalker)
 public:
  float radius = 2.0f;      // m
  float speed = 1.4f;       // m/s
  bool reach = true;
  float reachPeriod = 3.0f; // s per reach in and out

  void visit(engine::FieldVisitor& v) override;
  void onCreate() override;
  void onUpdate() override;
  void onIKPass(int layer) override;

  engine::Vec3 reachTarget() const { return target_; }

 private:
  engine::Vec3 center_{};
  engine::Quat start_{};
  float angle_ = 0;  // radians round the circle
  float time_ = 0;
  engine::Vec3 target_{};
};
