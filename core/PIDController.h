#pragma once
// PIDController: stateful linear proportional-integral-derivative controller over a 3-vector
// error. Unlike PDController it starts running (not armed): its first call returns a full
// output including a derivative of e / h; call ResetController first for a quiet start.
#include "engine/math/Vec3.h"
#include "engine/scene/FieldVisitor.h"

namespace engine {
class Time;
}

class PIDController {
 public:
  PIDController() = default;

  // One controller step. dt: the host's current frame time (s), which inside a physics step is
  // the step length; h: the physics step length (s). The integral grows by e * dt * ik.
  // Returns p + i + d, or zero when armed (the call then disarms and clears the integral).
  // A non-positive or non-finite h contributes no derivative.
  engine::Vec3 CalculatePID(const engine::Vec3& e, float pk, float ik, float dk, float dt, float h);
  // Same, reading dt = time.deltaTime() and h = time.fixedDeltaTime().
  engine::Vec3 CalculatePID(const engine::Vec3& e, float pk, float ik, float dk, const engine::Time& time);

  // Arms: the next CalculatePID returns zero and clears the integral.
  void ResetController() { resetFlag = true; }

  void visit(engine::FieldVisitor& v);

  engine::Vec3 pd;     // output of the last call (p + i + d)
  engine::Vec3 p;      // proportional term of the last call
  engine::Vec3 i;      // accumulated integral term
  engine::Vec3 d;      // derivative term of the last call
  engine::Vec3 lastE;  // error of the previous call
  bool resetFlag = false;
};
