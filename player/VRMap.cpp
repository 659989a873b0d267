/*
 * Turns the pose of a tracked transform into the pose of an IK target. MapHead adds a neck model
 * to the attach offset, while Map writes either the plain tracked pose or the one Mapped computes.
 */
#include "player/VRMap.h"

#include "engine/runtime/Log.h"

#include <algorithm>

using engine::Quat;
using engine::Vec3;

Vec3 VRMap::offsetPosition() const {
  const engine::Transform* a = attach.get();
  return a ? a->localPosition() : Vec3{};
}

Quat VRMap::offsetRotation() const {
  const engine::Transform* a = attach.get();
  return a ? a->localRotation() : Quat::identity();
}

void VRMap::MapHead() {
  const engine::Transform* target = vrTarget.get();
  if (!target) return;
  const Quat rotation = target->rotation();
  const Vec3 forward = rotation * Vec3::forward();
  const Vec3 up = rotation * Vec3::up();
  const Vec3 facing = up.y > scale * 0.2f ? forward : up;
  Vec3 n{facing.x, 0, facing.z};
  const float length = n.magnitude();
  // A facing with almost no horizontal part becomes zero instead of being divided by a tiny
  // length; the lift still applies.
  n = length > 0.00001f ? n * (1.0f / length) : Vec3{};

  const float f = forward.y;
  const Vec3 offset = offsetPosition();
  // With scale 1, a level gaze (f = 0) adds nothing to the offset. Looking 30 degrees down gives f
  // = -0.5, so the target moves back by 0.075 and up by 0.1; looking up moves it forward without
  // lifting it.
  const float shift = offset.z + scale * 0.15f * std::clamp(f, -1.0f, 1.0f);
  const float lift = offset.y + scale * 0.2f * std::clamp(-f, 0.0f, 1.0f);
  if (engine::Transform* out = rigTarget.get())
    out->setPositionAndRotation(target->position() + n * shift + Vec3{0, lift, 0}, rotation * offsetRotation());
}

void VRMap::Map(bool useOffset, engine::Log* log) {
  const engine::Transform* target = vrTarget.get();
  engine::Transform* out = rigTarget.get();
  if (!target || !out) {
    if (log) log->info(kMissingDependencies);
    return;
  }
  if (useOffset) {
    const ZovTransform pose = Mapped();
    out->setPositionAndRotation(pose.position, pose.rotation);
  } else {
    out->setPositionAndRotation(target->position(), target->rotation());
  }
}

ZovTransform VRMap::Mapped(const ZovTransform& fallback) const {
  const engine::Transform* target = vrTarget.get();
  if (!target) return fallback;
  return {target->transformPoint(offsetPosition()), target->rotation() * offsetRotation()};
}
