#pragma once
// A bare Bullet world with the same settings our PhysicsWorld uses (broadphase, solver,
// iteration count, margins, sleeping thresholds, drag mapping, friction), for benchmarks and
// tests that compare our layer with Bullet alone. Bullet stays behind this header.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

#include <memory>

namespace engine {

class BulletReferenceScene {
 public:
  explicit BulletReferenceScene(const Vec3& gravity = {0, -9.81f, 0}, int solverIterations = 6);
  ~BulletReferenceScene();
  BulletReferenceScene(const BulletReferenceScene&) = delete;
  BulletReferenceScene& operator=(const BulletReferenceScene&) = delete;

  // Boxes by full size (m); mass 0 = static. Returns the body index.
  int addBox(const Vec3& position, const Quat& rotation, const Vec3& size, float mass);
  int addSphere(const Vec3& position, float radius, float mass);
  // A capsule along y, full height including caps.
  int addCapsule(const Vec3& position, const Quat& rotation, float radius, float height, float mass);
  // A D6 joint (generic 6-DoF spring2) with all linear axes locked and the angular axes limited
  // to +-limitDeg, with angular drives (spring, damper) toward the current relative pose.
  // Returns the joint index.
  int addJoint(int bodyA, int bodyB, const Vec3& worldAnchor, float limitDeg, float spring, float damper);
  // Moves a joint's drive target to these angles about its x, y, z axes (rad) and wakes its bodies.
  void setJointTarget(int joint, const Vec3& anglesRad);
  // Bullet's own queries on this world, as our layer asks for them (GJK ray casts, closest hit;
  // a swept sphere; contacts of a sphere); distances in m, false/0 when nothing is hit.
  bool raycast(const Vec3& origin, const Vec3& unitDirection, float maxDistance, float* distance) const;
  bool sphereCast(const Vec3& origin, float radius, const Vec3& unitDirection, float maxDistance,
                  float* distance) const;
  int overlapSphere(const Vec3& center, float radius) const;
  void setFriction(int body, float friction);  // Bullet multiplies the two sides' values
  // Linear axes locked, angular axes free (a wheel on its axle, a ball in its socket).
  void addBallJoint(int bodyA, int bodyB, const Vec3& worldAnchor);
  // The pair never collides (as PhysicsWorld::ignoreCollision).
  void ignoreCollision(int bodyA, int bodyB);
  void setAngularVelocity(int body, const Vec3& radPerSec);
  // Per world axis, 0 stops rotation about it (a body held upright).
  void setAngularFactor(int body, const Vec3& factor);
  // The body never falls asleep.
  void keepAwake(int body);
  void step(float h);
  Vec3 position(int body) const;
  Quat rotation(int body) const;
  int bodyCount() const;
  int awakeCount() const;  // dynamic bodies not asleep

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
