#pragma once
// Bullet's own queries on a Bullet world, as the benches' baselines ask them (private to this
// folder): the closest GJK ray hit, the closest swept sphere, and the objects a sphere touches.
// Distances in m; `distance` (may be null) receives the hit's distance, 0 without a hit.
#include "engine/math/Vec3.h"

class btCollisionWorld;

namespace engine::physics_detail {

bool bulletRaycast(btCollisionWorld& world, const Vec3& origin, const Vec3& unitDirection, float maxDistance,
                   float* distance = nullptr);
bool bulletSphereCast(btCollisionWorld& world, const Vec3& origin, float radius, const Vec3& unitDirection,
                      float maxDistance, float* distance = nullptr);
// Collision objects touching the sphere (contact points of one object counted once).
int bulletOverlapCount(btCollisionWorld& world, const Vec3& center, float radius);

}  // namespace engine::physics_detail
