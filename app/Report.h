#pragma once
// The run report (stable format, documented in docs/report.md):
// {"steps": N, "physicsSteps": M, "time": seconds, "objects": [{"name", "path", "tag",
//  "position", "rotation", "velocity", "angularVelocity"}...], "log": [{"level", "text"}...]}
// with one entry per object that carries a rigid body, in creation order.
#include "engine/runtime/World.h"

#include <string>

namespace zovapp {

std::string buildReport(engine::World& w, long steps);

}  // namespace zovapp
