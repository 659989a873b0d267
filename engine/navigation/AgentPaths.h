#pragma once
// The paths of the scene's walking agents as line segments, for drawing: for each enabled agent
// with a path, from where it is through the corners still ahead to the end, plus a small cross
// (0.3 m) at the end. Two points per segment, world space, appended to `segments`.
#include "engine/math/Vec3.h"

#include <vector>

namespace engine {

class NavMeshAgent;
class Scene;

void collectAgentPaths(Scene& scene, std::vector<NavMeshAgent*>& scratch, std::vector<Vec3>& segments);

}  // namespace engine
