#pragma once
// AnimatorController: the shared, immutable description of how parameters choose clips. Layers
// of states; each state plays one clip, a 1-D blend (clips on a line of thresholds of one float
// parameter) or a 2-D blend (clips at points of a plane of two float parameters); transitions
// cross-fade between states when all their conditions hold. The run-time side is
// AnimatorPlayback.
//
// File format (JSON, "zov.animator" version 1):
//   {"format": "zov.animator", "version": 1, "name": "Humanoid",
//    "parameters": [{"name": "Speed", "type": "float", "default": 0}, {"name": "Boxing", "type": "bool"}],
//    "layers": [{"name": "Base", "weight": 1, "mask": ["Spine", ...] (optional: all bones),
//      "default": "Locomotion",
//      "states": [{"name": "Idle", "clip": "Idle", "speed": 1},
//                 {"name": "Move", "blend1d": {"parameter": "Speed",
//                     "children": [{"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 1.4}]}},
//                 {"name": "Strafe", "blend2d": {"x": "DirX", "y": "DirY",
//                     "children": [{"clip": "Idle", "position": [0, 0]}, ...]}},
//                 {"name": "Empty"}],                      (no motion: the layer passes through)
//      "transitions": [{"from": "Idle" or "*", "to": "Move", "duration": 0.2, "exitTime": 0.9 (optional),
//                       "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.1},
//                                      {"parameter": "Boxing", "mode": "true"}]}]}]}
// Parameter types: "float", "bool", "trigger" (a bool cleared by the transition that uses it).
// Modes: "true", "false" (bool and trigger parameters), "greater", "less" (float, strict).
#include "engine/animation/AnimationClip.h"
#include "engine/animation/HumanPose.h"
#include "engine/math/Vec2.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Triggers are bools that a transition consuming them sets back to false.
enum class ParameterType { Float, Bool, Trigger };

struct ParameterDef {
  std::string name;
  ParameterType type = ParameterType::Float;
  float defaultValue = 0;  // bools: 0 or 1
};

enum class ConditionMode { IfTrue, IfFalse, Greater, Less };

struct TransitionCondition {
  int parameter = 0;
  ConditionMode mode = ConditionMode::IfTrue;
  float threshold = 0;
};

struct BlendChild {
  int clip = -1;      // index into AnimatorController::clips
  float threshold = 0;  // 1-D blends
  Vec2 position{};      // 2-D blends
};

enum class MotionKind { None, Clip, Blend1D, Blend2D };

struct Motion {
  MotionKind kind = MotionKind::None;
  int clip = -1;  // MotionKind::Clip
  int parameterX = -1, parameterY = -1;
  std::vector<BlendChild> children;  // sorted by threshold for 1-D blends
};

struct StateDef {
  std::string name;
  Motion motion;
  float speed = 1;
};

struct TransitionDef {
  int from = -1;  // -1: from any state (never into the state already playing)
  int to = 0;
  float duration = 0.2f;           // cross-fade, seconds
  std::optional<float> exitTime;   // normalised time of the source state that must be reached
  std::vector<TransitionCondition> conditions;
};

struct LayerDef {
  std::string name;
  float weight = 1;
  HumanBoneMask mask;  // bones this layer may write (all for the base layer)
  int defaultState = 0;
  std::vector<StateDef> states;
  std::vector<TransitionDef> transitions;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<ParameterDef> parameters;
  std::vector<LayerDef> layers;
  std::vector<ClipHandle> clips;
  HumanBoneMask animatedBones;  // union of the clips' tracks (the bones an animator writes)
  bool animatesHips = false;    // some clip has a hips offset track

  int parameterIndex(std::string_view name) const;
  int stateIndex(int layer, std::string_view name) const;
  int clipIndex(std::string_view name) const;

  // Resolves clip names while parsing; returns null for an unknown clip.
  using ClipResolver = std::function<ClipHandle(std::string_view name)>;
  // Parses a controller file's text. On failure returns null and sets error ("layers[0].states[2].clip: ...").
  static std::shared_ptr<const AnimatorController> parse(std::string_view json, const ClipResolver& clips,
                                                         std::string& error);

  static constexpr size_t kMaxFileBytes = 1u << 20;
  static constexpr size_t kMaxItems = 256;  // parameters, layers, states, transitions, children, conditions
};

using ControllerHandle = std::shared_ptr<const AnimatorController>;

}  // namespace engine
