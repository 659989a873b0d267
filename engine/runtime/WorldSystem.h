#pragma once
// A host subsystem (physics, animation, input, scene management) plugged into the World's
// frame. Each hook runs once at its point of the frame, for systems in the order added.
namespace engine {

class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // Start of the frame, before any physics step: read devices and input. realDeltaTime in s.
  virtual void beginFrame(float /*realDeltaTime*/) {}
  // Start of each physics step, before the per-step callbacks (e.g. input sampled per step).
  virtual void beforePhysicsStep(float /*h*/) {}
  // The solver for one step of h seconds, then contact and trigger delivery.
  virtual void physicsStep(float /*h*/) {}
  // After the per-frame callbacks: pose skeletons, run IK passes, solve IK (scaled frame time).
  virtual void animate(float /*deltaTime*/) {}
  // End of the frame, after destruction (scene loads happen here).
  virtual void endFrame() {}
};

}  // namespace engine
