/*
 * Drives an object round a fixed circle and swings its right hand out and back. onCreate fixes the
 * centre and starting rotation; onUpdate then advances the clock and angle and writes the pose
 * outright from them, so whatever else moved the object is overridden at the next update. onIKPass
 * takes its phase from that same clock.
 */
#include "content/HumanoidDemoWalker.h"

#include "engine/animation/Animator.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <cmath>

using namespace engine;

void HumanoidDemoWalker::visit(FieldVisitor& v) {
  v.field("radius", radius);
  v.field("speed", speed);
  v.field("reach", reach);
  v.field("reachPeriod", reachPeriod);
}

void HumanoidDemoWalker::onCreate() {
  // The circle is centred a radius to the object's left, so it starts walking forward.
  start_ = transform().rotation();
  center_ = transform().position() - transform().right() * radius;
}

void HumanoidDemoWalker::onUpdate() {
  const float dt = world().time().deltaTime();
  time_ += dt;
  const float r = std::max(radius, 0.1f);
  // Arc speed over radius gives radians per second: 1.4 m/s on 2 m is 0.7 rad/s, a round in about
  // 9 s.
  angle_ += speed / r * dt;
  // In the start frame: the object starts at +x from the centre heading +z, turning left.
  const Vec3 offset = start_ * Vec3{std::cos(angle_) * r, 0, std::sin(angle_) * r};
  // The derivative of the offset by angle, so the body faces along its path; at angle 0 it is the
  // starting forward.
  const Vec3 tangent = start_ * Vec3{-std::sin(angle_), 0, std::cos(angle_)};
  transform().setPositionAndRotation(center_ + offset, Quat::lookRotation(tangent));
  if (Animator* a = gameObject().getComponent<Animator>()) a->setFloat("Speed", speed);
}

void HumanoidDemoWalker::onIKPass(int) {
  Animator* a = gameObject().getComponent<Animator>();
  if (!a || !reach) return;
  const float phase = kPi * 2.0f * time_ / std::max(reachPeriod, 0.1f);
  const float w = 0.5f - 0.5f * std::cos(phase);  // 0 -> 1 -> 0 over a period
  // Local coordinates keep the target ahead of the moving body; it circles twice per reach, 0.15 m
  // in radius.
  target_ = transform().transformPoint({0.25f + 0.15f * std::cos(phase * 2), 1.35f + 0.15f * std::sin(phase * 2), 0.45f});
  a->setIKPosition(IKGoal::RightHand, target_);
  a->setIKPositionWeight(IKGoal::RightHand, w);
  a->setIKHintPosition(IKHint::RightElbow, transform().transformPoint({0.7f, 1.0f, -0.2f}));
  a->setIKHintPositionWeight(IKHint::RightElbow, w);
  a->setLookAtPosition(target_);
  a->setLookAtWeight(w, 0.2f, 0.8f, 1.0f, 0.5f);
}
