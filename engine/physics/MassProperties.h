#pragma once
// Private to engine/physics: a body's automatic mass properties from its solid colliders,
// assuming uniform density (BodyBuilding.cpp uses them unless the designer set them).
#include "engine/physics/BulletConvert.h"

#include <LinearMath/btMatrix3x3.h>

#include <vector>

namespace engine {
class Collider;
}

namespace engine::physics_detail {

// One solid collider's share of the body.
struct MassPart {
  btTransform local;       // shape frame in the body frame (mesh: its bounding box's centre)
  btScalar volume;         // m^3, at least 1e-9
  btVector3 inertiaPerKg;  // principal, in the shape frame (m^2)
};

struct MassProperties {
  Vec3 centerOfMass{};            // body frame (m)
  Vec3 inertia{1, 1, 1};          // principal moments (kg m^2), each at least 1e-9
  Quat inertiaRotation{};         // principal axes in the body frame
};

// The part for collider c whose shape frame sits at `local` in the body frame. Meshes are
// approximated by their bounding box.
MassPart massPartOf(const Collider& c, const btTransform& local);

// Mass spread over the parts by volume; the inertia is taken about the common centre of mass
// (parallel-axis theorem) and diagonalized only when it has real off-diagonal terms. No parts:
// the inertia of a unit-size sphere of that mass, centre at the origin.
MassProperties combineMassParts(const std::vector<MassPart>& parts, float mass);

}  // namespace engine::physics_detail
