#pragma once
// PDController: stateful proportional-derivative controller over a 3-vector error, stepped
// once per physics step. The proportional term is shaped: half the linear term for small
// errors plus a quadratic boost (0.0007 * |pk*e|^2 along pk*e), so large errors pull harder.
// It knows nothing of rigid bodies: the caller decides whether the output is a force, a torque
// or a joint target and in which space.
//
// One instance per controlled quantity; never share one between two quantities (the derivative
// and the reset flag are per quantity). No allocation, no logging.
#include "engine/math/LaneVec.h"
#include "engine/math/Vec3.h"
#include "engine/scene/FieldVisitor.h"

namespace engine {
class Time;
}

class PDController {
 public:
  // Armed: the first CalculatePD returns zero and only primes lastE.
  PDController() = default;

  // One controller step. e: error (any unit), pk/dk: gains, h: the physics step length (s)
  // at the moment of the call (it may change at run time; nothing about it is stored).
  // Returns p + d, or zero when armed (the call then disarms). A non-positive or non-finite h
  // contributes no derivative instead of dividing by it.
  // Defined inline below: every tracker calls it twice per step and the call's latency
  // (a square root and a division) overlaps with the caller's other work only when inlined.
  inline engine::Vec3 CalculatePD(const engine::Vec3& e, float pk, float dk, float h);
  // The same step on a lane vector, for callers that keep their chain in lanes; the same bits.
  inline engine::LaneVec3 CalculatePD(engine::LaneVec3 e, float pk, float dk, float h);
  // Same, reading h from the host's current physics step length.
  engine::Vec3 CalculatePD(const engine::Vec3& e, float pk, float dk, const engine::Time& time);

  // Arms: the next CalculatePD returns zero. Arming twice still suppresses one call only.
  void ResetController() { resetFlag = true; }

  void visit(engine::FieldVisitor& v);

  engine::Vec3 pd;     // output of the last call (p + d), stored also when the call was suppressed
  engine::Vec3 p;      // shaped proportional term of the last call
  engine::Vec3 d;      // derivative term of the last call
  engine::Vec3 lastE;  // error of the previous call
  bool resetFlag = true;

 private:
  // The one body of both CalculatePD forms (V: Vec3 or LaneVec3). Always inlined: out of line,
  // the lane form passes and returns its vectors through memory.
  template <class V>
  [[gnu::always_inline]] inline V step(const V& e, float pk, float dk, float h);
  // Stored component by component: a whole-vector copy of values held in registers goes through
  // the stack as two narrow writes and one wide read, which stalls the read.
  static void put(engine::Vec3& out, const engine::Vec3& v) { out.x = v.x, out.y = v.y, out.z = v.z; }
  static void put(engine::Vec3& out, const engine::LaneVec3& v) { v.store(out); }
};

// Below this magnitude of pk*e the quadratic boost is dropped (no direction to boost along).
inline constexpr float kPDShapeThreshold = 0.00001f;
inline constexpr float kPDQuadraticGain = 0.0007f;

template <class V>
[[gnu::always_inline]] inline V PDController::step(const V& e, float pk, float dk, float h) {
  const V P = e * pk;
  const float m = P.magnitude();
  // 0.5 P + 0.0007 m^2 (P / m), written as one scale of P; at or below the threshold there is
  // no direction to boost along and only the linear half remains.
  const V pv = P * (m > kPDShapeThreshold ? 0.5f + kPDQuadraticGain * m : 0.5f);
  // dk (e - lastE) / h; a step length that cannot be divided by adds no derivative.
  const V dv = (h > 0.0f && h <= 3.4e38f) ? (e - V(lastE)) * (dk / h) : V{};
  const V out = pv + dv;
  put(p, pv);
  put(d, dv);
  put(pd, out);
  put(lastE, e);
  if (resetFlag) {
    resetFlag = false;
    return V{};
  }
  return out;
}

engine::Vec3 PDController::CalculatePD(const engine::Vec3& e, float pk, float dk, float h) {
  return step(e, pk, dk, h);
}

engine::LaneVec3 PDController::CalculatePD(engine::LaneVec3 e, float pk, float dk, float h) {
  return step(e, pk, dk, h);
}
