#pragma once
// The run report (stable format, documented in docs/timeline.md):
// {"steps": N, "physicsSteps": M, "time": seconds, "objects": [{"name", "path", "tag",
//  "position", "rotation", "velocity", "angularVelocity"}...], "log": [{"level", "text"}...]}
// with one entry per object that carries a rigid body, in creation order, and "poseHash":
// poseHash(w).
//
// With component type names in `fieldTypes`, each listed object also carries
// "components": {"Type": {"field": value, ...}} for its components of those types (every
// reflected field, settings and state, as scene files write values; several components of one
// type on one object give an array), and objects without a rigid body that carry such a
// component are listed too, in the same creation order, without "velocity" and
// "angularVelocity".
#include "engine/runtime/World.h"

#include <string>
#include <vector>

namespace zovapp {

// 16 hex digits hashing the exact bits of every body's world pose (the report's objects with a
// rigid body, in its order): two runs with equal hashes ended in the same poses bit for bit.
std::string poseHash(engine::World& w);

std::string buildReport(engine::World& w, long steps, const std::vector<std::string>& fieldTypes = {});

}  // namespace zovapp
