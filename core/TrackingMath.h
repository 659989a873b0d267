#pragma once
// Frame helpers shared by the trackers. Directions only (no scale or translation); the
// quaternions are the unit rotations of transforms and bodies.
#include "engine/math/LaneVec.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace tracking {

// v expressed in the frame whose world rotation is q (inverse direction transform).
inline engine::Vec3 toFrame(const engine::Quat& q, const engine::Vec3& v) { return q.conjugate() * v; }
// v given in the frame whose world rotation is q, turned into world space.
inline engine::Vec3 fromFrame(const engine::Quat& q, const engine::Vec3& v) { return q * v; }

// The same turns on lane values (the tracker step keeps its chain in lanes); the same bits.
inline engine::LaneVec3 toFrame(const engine::LaneQuat& q, engine::LaneVec3 v) { return q.conjugate() * v; }
inline engine::LaneVec3 fromFrame(const engine::LaneQuat& q, engine::LaneVec3 v) { return q * v; }

// Zeroes the components whose keep flag is false.
inline engine::Vec3 maskAxes(engine::Vec3 v, bool keepX, bool keepY, bool keepZ) {
  if (!keepX) v.x = 0;
  if (!keepY) v.y = 0;
  if (!keepZ) v.z = 0;
  return v;
}
using engine::maskAxes;  // the lane form

}  // namespace tracking
