#pragma once
// XRPoseDriver: writes one tracked pose of the world's XR device (the head or a controller)
// into its object's local pose. XR poses are in tracking space, the frame of the rig root, so
// the object must be a direct child of the rig root (the head "MainCamera", the hand targets
// "LeftHand" and "RightHand").
//
// It writes in every physics step, before the other step callbacks (executionOrder), so that
// trackers chasing these objects see the current sample, and again every frame for readers of
// the frame. A controller that is not tracked, and a pose that is not usablePose (non-finite,
// beyond kMaxTrackingDistance, degenerate rotation), keep the last pose.
#include "engine/scene/Component.h"

class XRPoseDriver final : public engine::Component {
  ZOV_COMPONENT(XRPoseDriver)
 public:
  enum class Source : int { Head, LeftHand, RightHand };
  static constexpr int kExecutionOrder = -100;

  // Copies the current device pose into the local pose now (no-op without a device).
  void UpdatePose();

  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return kExecutionOrder; }
  void onEnable() override { UpdatePose(); }
  void onPhysicsStep() override { UpdatePose(); }
  void onUpdate() override { UpdatePose(); }

  Source source = Source::Head;
};
