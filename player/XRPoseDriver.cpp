#include "player/XRPoseDriver.h"

#include "engine/scene/GameObject.h"
#include "engine/xr/XRSystem.h"

void XRPoseDriver::UpdatePose() {
  const engine::XRDevice* dev = engine::XRSystem::device(world());
  if (!dev) return;
  const engine::XRState& s = dev->state();
  const engine::XRPose* pose = &s.head;
  if (source == Source::Head) {
    if (!s.headPoseValid) return;  // lost tracking: the last pose holds
  } else {
    const engine::XRControllerState& c = s.hand(source == Source::LeftHand ? engine::XRHand::Left : engine::XRHand::Right);
    if (!c.connected || !c.poseValid) return;
    pose = &c.pose;
  }
  if (!engine::usablePose(*pose)) return;  // a broken sample: keep the last good pose
  engine::Transform& t = transform();
  // Skipping an unchanged write keeps the "moved by user" mark (a teleport for bodies below)
  // to the steps where the device actually moved.
  if (t.localPosition() == pose->position && t.localRotation() == pose->rotation) return;
  t.setLocalPositionAndRotation(pose->position, pose->rotation);
}

void XRPoseDriver::visit(engine::FieldVisitor& v) { v.field("source", source, {"Head", "LeftHand", "RightHand"}); }
