#pragma once
// ZovTransform: a world-space pose value (not a scene object).
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Transform.h"

struct ZovTransform {
  engine::Vec3 position{};                        // world, m
  engine::Quat rotation = engine::Quat::identity();  // world

  // this = the blend of two poses: positions linearly, rotations spherically, by weight
  // (0 gives trans1, 1 gives trans2).
  void Interpolate(const ZovTransform& trans1, const ZovTransform& trans2, float weight) {
    position = trans1.position * (1 - weight) + trans2.position * weight;
    rotation = engine::Quat::slerp(trans1.rotation, trans2.rotation, weight);
  }
  // Copies a transform's world pose.
  void SetByTransform(const engine::Transform& trans) {
    position = trans.position();
    rotation = trans.rotation();
  }
  void visit(engine::FieldVisitor& v) {
    v.state("position", position);
    v.state("rotation", rotation);
  }
};
