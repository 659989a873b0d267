#pragma once
// AnimatorPlayback: the run-time state of one controller: parameter values, and per layer the
// playing state, its normalised time and a cross-fade in progress. No scene access, so the state
// machine and the blend weights are testable on their own; the Animator component owns one.
#include "engine/animation/AnimatorController.h"
#include "engine/animation/HumanPose.h"

#include <string_view>
#include <vector>

namespace engine {

// A clip's share of a layer's output this frame.
struct ClipWeight {
  int clip = -1;  // index into the controller's clips
  float weight = 0;
};

class AnimatorPlayback {
 public:
  // Installs a controller (null clears): parameters take their defaults, each layer starts in
  // its default state at time 0.
  void setController(ControllerHandle c);
  const ControllerHandle& controller() const { return controller_; }

  // Parameters by name. Unknown names and type mismatches are refused (false / 0).
  bool setFloat(std::string_view name, float v);
  float getFloat(std::string_view name) const;
  bool setBool(std::string_view name, bool v);
  bool getBool(std::string_view name) const;
  bool hasParameter(std::string_view name) const;
  // Triggers: set until a transition that tests them fires (or reset by hand).
  bool setTrigger(std::string_view name);
  bool resetTrigger(std::string_view name);

  // Advances every layer by dt seconds of animation time (already multiplied by the animator
  // speed; negative plays backwards). Transitions are tested after time moves, any-state ones
  // first, then the playing state's in file order; a cross-fade is never interrupted.
  void advance(float dt);
  // The blended pose of all layers.
  void evaluate(HumanPose& out) const;
  // Clip weights of one layer (the layer weight not applied), merged per clip, in clip order.
  void clipWeights(int layer, std::vector<ClipWeight>& out) const;

  int layerCount() const { return static_cast<int>(layers_.size()); }
  int currentState(int layer) const;
  int nextState(int layer) const;  // -1 when not in a transition
  bool inTransition(int layer) const { return nextState(layer) >= 0; }
  float normalizedTime(int layer) const;
  float layerWeight(int layer) const;
  void setLayerWeight(int layer, float w);
  // Jumps to a state at once (normalised time t), cancelling any cross-fade.
  bool play(int layer, std::string_view state, float normalizedTime = 0);
  // Cross-fades to a state over duration seconds.
  bool crossFade(int layer, std::string_view state, float duration);

 private:
  struct LayerRuntime {
    int state = 0;
    float time = 0;  // normalised, unwrapped
    int next = -1;
    float nextTime = 0;
    float fadeElapsed = 0, fadeDuration = 0;
    float weight = 1;
  };
  float motionLength(const Motion& m) const;
  float stateRate(int layer, int state) const;  // normalised time per second
  bool conditionsHold(const TransitionDef& t) const;
  void startTransition(LayerRuntime& L, const TransitionDef& t);
  void motionWeights(const Motion& m, float scale, std::vector<ClipWeight>& out) const;
  void accumulateLayer(int layer, PoseAccumulator& acc) const;
  int parameter(std::string_view name, ParameterType type) const;

  ControllerHandle controller_;
  std::vector<float> values_;
  std::vector<LayerRuntime> layers_;
  // Scratch kept between calls so steady-state frames do not allocate.
  mutable std::vector<ClipWeight> scratch_;
  mutable PoseAccumulator base_, layer_;
  mutable HumanPose layerPose_;
};

}  // namespace engine
