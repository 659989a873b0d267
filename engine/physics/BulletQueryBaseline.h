#pragma once
// Bullet's own queries run directly on a PhysicsWorld's Bullet world: the baseline our queries
// are measured against in the same world, at the same moment (benchmarks). Bullet reads its
// broadphase boxes as its step left them and filters nothing; nothing is synced first. The
// answers are Bullet's (closest GJK ray hit, swept sphere, objects a sphere touches).
#include "engine/math/Vec3.h"

namespace engine {

class PhysicsWorld;

class BulletQueryBaseline {
 public:
  explicit BulletQueryBaseline(PhysicsWorld& world) : world_(world) {}
  // Distances in m; false when nothing is hit within maxDistance.
  bool raycast(const Vec3& origin, const Vec3& unitDirection, float maxDistance) const;
  bool sphereCast(const Vec3& origin, float radius, const Vec3& unitDirection, float maxDistance) const;
  // Collision objects (one per body) touching the sphere.
  int overlapSphere(const Vec3& center, float radius) const;

 private:
  PhysicsWorld& world_;
};

}  // namespace engine
