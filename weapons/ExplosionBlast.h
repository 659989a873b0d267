#pragma once
// The one blast rule of every explosive (ZovExplosion, PlasmaBomb, and through ZovExplosion the
// grenade, the rocket and anything else that spawns an explosion template).
//
// Push on a body at distance d from the blast centre, d measured to the body's centre of mass:
//   F = strength * (1 - d / radius)  for d < radius, nothing for d >= radius (or radius <= 0),
// pointing from the centre through the centre of mass (straight up when the two coincide), with
// no upward modifier, applied at the centre of mass (no spin) in continuous-force mode: F acts
// for one physics step, so the body's velocity changes by F * h / m.
#include "engine/math/Vec3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Ref.h"

#include <vector>

// The force vector of the rule above (N, world) for a centre of mass at `com`.
engine::Vec3 blastForce(float strength, const engine::Vec3& centre, float radius, const engine::Vec3& com);
// Applies blastForce to body (kinematic bodies ignore pushes).
void applyBlast(engine::Rigidbody& body, float strength, const engine::Vec3& centre, float radius);

// The body a collider in a blast volume stands for: its own object's enabled body, else the
// nearest ancestor's; null when there is none.
engine::Rigidbody* blastBodyOf(engine::Collider& c);
// Trigger enter: appends c's body (blastBodyOf) once, when c's layer is in layerMask; kinematic
// bodies only when kinematicToo.
void collectBlastBody(std::vector<engine::Ref<engine::Rigidbody>>& list, engine::Collider& c, int layerMask,
                      bool kinematicToo);
// Trigger exit: removes the body on c's own object (not an ancestor's) when c's layer is in
// layerMask; a body whose collider on a child object left stays.
void releaseBlastBody(std::vector<engine::Ref<engine::Rigidbody>>& list, engine::Collider& c, int layerMask);
