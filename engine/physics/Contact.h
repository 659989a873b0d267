#pragma once
// Contact: what a contact handler (onContactBegin/Stay/End) receives. Everything is expressed
// for the receiving side: "this" is the receiver's collider, the rest describes the other one.
// The point list lives in a buffer owned by the physics world and is valid only during the
// call; copy what you need to keep.
#include "engine/math/Vec3.h"

#include <span>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vec3 point;         // world, midway between the two surfaces (m)
  Vec3 normal;        // world, unit, pointing from the other collider towards this one
  float separation;   // signed distance of the surfaces along normal (m, negative = overlap)
  Collider* thisCollider;
  Collider* otherCollider;
};

struct Contact {
  Collider* thisCollider = nullptr;   // the receiver's collider of this pair
  Collider* collider = nullptr;       // the other collider
  GameObject* gameObject = nullptr;   // the other collider's object
  Rigidbody* rigidbody = nullptr;     // the body the other collider belongs to (null if static)
  // This side's linear velocity minus the other side's, both measured at the start of the step
  // (before the solver), so it is the approach velocity of an impact (m/s).
  Vec3 relativeVelocity;
  // Total normal impulse the solver applied to this side during the step: the sum over the
  // points of normal * impulse (N s). Zero in onContactEnd.
  Vec3 impulse;
  std::span<const ContactPoint> points;  // empty in onContactEnd

  int contactCount() const { return static_cast<int>(points.size()); }
  const ContactPoint& getContact(int i) const { return points[static_cast<size_t>(i)]; }
};

}  // namespace engine
