/*
 * Refills scratch with the scene's agents on each call, then turns the route of each active one
 * into point pairs chained end to end, closed by two crossing strokes.
 */
#include "engine/navigation/AgentPaths.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Scene.h"

namespace engine {

void collectAgentPaths(Scene& scene, std::vector<NavMeshAgent*>& scratch, std::vector<Vec3>& segments) {
  scratch.clear();
  scene.findObjectsOfType(scratch);
  for (NavMeshAgent* a : scratch) {
    if (!a->isActiveAndEnabled() || !a->hasPath()) continue;
    const std::vector<Vec3>& c = a->pathCorners();
    Vec3 from = a->nextPosition();
    for (size_t i = a->currentCorner(); i < c.size(); ++i) {
      // Skips corners within 0.1 mm and leaves from unchanged, so no zero-length segment is added
      // and the chain stays joined.
      if ((c[i] - from).sqrMagnitude() < 1e-8f) continue;  // arrived at it
      segments.push_back(from);
      segments.push_back(c[i]);
      from = c[i];
    }
    if (c.empty()) continue;
    const Vec3 e = c.back();
    constexpr float h = 0.15f;
    for (const Vec3& d : {Vec3{h, 0, 0}, Vec3{0, 0, h}}) {
      segments.push_back(e - d);
      segments.push_back(e + d);
    }
  }
}

}  // namespace engine
