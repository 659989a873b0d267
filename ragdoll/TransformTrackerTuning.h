#pragma once
// TransformTrackerTuning: the settings of a bone tracker (ZovTransformTracker). One record is
// usually shared by several trackers (all arm bones, all leg bones, ...), held through a
// shared_ptr, so a write into it (multiply, local, tensor) reaches every tracker that holds it.
//
// Units: gains per metre (position) and per degree (rotation); tensor in kg m^2; maxError in m.
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace ZovRagdoll {

struct TransformTrackerTuning {
  // Tracking gains of the two PD controllers.
  float positionProportional = 100;
  float positionDerivative = 10;
  float rotationProportional = 1;
  float rotationDerivative = 0.1f;
  // Config.
  bool local = false;         // positions and rotations in parent space
  bool massRelative = false;  // force times the body's mass; rotation proportional gain too
  bool trackRotation = true;  // apply the torque
  bool trackPosition = true;  // apply the force and run the error limit
  // Strength factor on everything applied, clamped into [0, 1] by every step that reads it.
  float multiply = 1;
  // When not 0, the tracked body's inertia becomes (tensor, tensor, tensor) every step.
  float tensor = 0;
  // Force components kept, in the tracker's local frame.
  bool linearX = true, linearY = true, linearZ = true;
  // Torque components kept, in the tracker's (or the attach point's) local frame.
  bool rotX = true, rotY = true, rotZ = true;
  // Position error (m) beyond which the body is placed onto its source; <= 0 never.
  float maxError = 0;
  // When set, only half the torque about this transform's local z axis is applied.
  engine::Ref<engine::Transform> ignoreTransformAxis;

  void visit(engine::FieldVisitor& v);
};

}  // namespace ZovRagdoll
