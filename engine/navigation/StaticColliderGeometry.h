#pragma once
// The default navigation geometry: every enabled, non-trigger collider of active objects that no
// simulated body moves (no rigid body, or a kinematic one), by its world-space shape.
#include "engine/navigation/NavGeometry.h"

namespace engine {

class Scene;

void collectStaticColliderGeometry(Scene& scene, NavGeometry& out);

}  // namespace engine
