#pragma once
// A push on a body bounded by the speed it may give: the force f (N) on a body of mass m (kg)
// moving at v (m/s, relative to what it pushes against) for one step of h seconds, shortened so
// that it brings that speed along f to at most maxSpeed (m/s), and zero once the body already
// moves that fast along f. Its
// direction is kept. The player's hands push the rig with their trackers' forces; those forces
// spike when a controller jumps (a tracking glitch, random input: the derivative term reads it as
// a very fast hand), and a spike applied in full launches the rig. An arm pushes or pulls no
// faster than it moves, which this bound stands for.
#include "engine/math/Vec3.h"

inline engine::Vec3 speedBoundedForce(const engine::Vec3& f, const engine::Vec3& v, float m, float h, float maxSpeed) {
  const float magnitude = f.magnitude();
  if (!(magnitude > 0.0f) || !(m > 0.0f) || !(h > 0.0f)) return {};
  const engine::Vec3 dir = f / magnitude;
  const float room = maxSpeed - engine::dot(v, dir);
  if (!(room > 0.0f)) return {};
  const float most = m * room / h;
  return magnitude > most ? dir * most : f;
}
