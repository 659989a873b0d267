/*
 * Keeps parameter values and per-layer play state for a controller, steps them in time and mixes
 * the resulting clips into one pose. setController has to come first, because it sizes the value
 * and layer arrays that the other calls index in parallel with the controller's own lists. In each
 * frame advance moves the clocks and picks transitions from the parameters, then evaluate turns
 * state, time and fade progress into weighted clip samples, layer by layer. Both go through
 * motionWeights, so the length that drives the clock and the pose on screen come from the same
 * blend weights. The const methods share mutable scratch buffers, so two threads must not evaluate
 * one instance at once.
 */
#include "engine/animation/AnimatorPlayback.h"

#include "engine/math/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AnimatorPlayback::setController(ControllerHandle c) {
  controller_ = std::move(c);
  // Cleared before the null test, so removing the controller leaves a layer count of zero and the
  // range-checked accessors return their defaults.
  values_.clear();
  layers_.clear();
  if (!controller_) return;
  for (const ParameterDef& p : controller_->parameters) values_.push_back(p.defaultValue);
  // The clip-weight scratch holds one motion's weights at a time (a state's, or the playing and
  // the next state's when clip lengths are read): sized here for the widest blend, so playback
  // never grows it (no allocation in a frame).
  size_t widest = 1;
  for (const LayerDef& l : controller_->layers) {
    LayerRuntime L;
    L.state = l.defaultState;
    L.weight = l.weight;
    layers_.push_back(L);
    for (const StateDef& st : l.states) widest = std::max(widest, st.motion.children.size());
  }
  scratch_.reserve(2 * widest);
}

// Gives one index valid for both the controller's parameters and values_, or -1 for no controller,
// an unknown name or another type. The setters and getters rely on this single check before they
// index values_.
int AnimatorPlayback::parameter(std::string_view name, ParameterType type) const {
  if (!controller_) return -1;
  const int i = controller_->parameterIndex(name);
  if (i < 0 || controller_->parameters[static_cast<size_t>(i)].type != type) return -1;
  return i;
}

bool AnimatorPlayback::setFloat(std::string_view name, float v) {
  const int i = parameter(name, ParameterType::Float);
  // A NaN or infinity is refused and the previous value stays, because these values feed the blend
  // divisions and the transition comparisons.
  if (i < 0 || !std::isfinite(v)) return false;
  values_[static_cast<size_t>(i)] = v;
  return true;
}
float AnimatorPlayback::getFloat(std::string_view name) const {
  const int i = parameter(name, ParameterType::Float);
  return i < 0 ? 0.0f : values_[static_cast<size_t>(i)];
}
bool AnimatorPlayback::setBool(std::string_view name, bool v) {
  const int i = parameter(name, ParameterType::Bool);
  if (i < 0) return false;
  values_[static_cast<size_t>(i)] = v ? 1.0f : 0.0f;
  return true;
}
// Reads triggers as well as bools, whereas setBool accepts bools only; a trigger has to be raised
// through setTrigger.
bool AnimatorPlayback::getBool(std::string_view name) const {
  int i = parameter(name, ParameterType::Bool);
  if (i < 0) i = parameter(name, ParameterType::Trigger);
  return i >= 0 && values_[static_cast<size_t>(i)] != 0.0f;
}
bool AnimatorPlayback::setTrigger(std::string_view name) {
  const int i = parameter(name, ParameterType::Trigger);
  if (i < 0) return false;
  values_[static_cast<size_t>(i)] = 1.0f;
  return true;
}
bool AnimatorPlayback::resetTrigger(std::string_view name) {
  const int i = parameter(name, ParameterType::Trigger);
  if (i < 0) return false;
  values_[static_cast<size_t>(i)] = 0.0f;
  return true;
}
bool AnimatorPlayback::hasParameter(std::string_view name) const {
  return controller_ && controller_->parameterIndex(name) >= 0;
}

// Appends to out without clearing it, so a caller can gather the two sides of a cross-fade in one
// list. The weights added for a motion sum to scale, apart from rounding; a motion of kind None
// adds nothing. Blends need at least one child and valid parameter indices.
void AnimatorPlayback::motionWeights(const Motion& m, float scale, std::vector<ClipWeight>& out) const {
  switch (m.kind) {
    case MotionKind::None:
      return;
    case MotionKind::Clip:
      out.push_back({m.clip, scale});
      return;
    case MotionKind::Blend1D: {
      const auto& ch = m.children;
      const float v = values_[static_cast<size_t>(m.parameterX)];
      // Values outside the thresholds clamp to the end clip, which also means the search below
      // always has a segment to find.
      if (v <= ch.front().threshold || ch.size() == 1) {
        out.push_back({ch.front().clip, scale});
        return;
      }
      if (v >= ch.back().threshold) {
        out.push_back({ch.back().clip, scale});
        return;
      }
      for (size_t i = 0; i + 1 < ch.size(); ++i) {
        const float a = ch[i].threshold, b = ch[i + 1].threshold;
        if (v >= a && v <= b) {
          // With Idle at 0, Walk at 1.4 and a value of 0.35, f is 0.25, giving Idle 0.75 and Walk
          // 0.25 of scale. Equal thresholds would divide by zero, so they take the lower child.
          const float f = b - a > 1e-9f ? (v - a) / (b - a) : 0.0f;
          out.push_back({ch[i].clip, scale * (1.0f - f)});
          out.push_back({ch[i + 1].clip, scale * f});
          return;
        }
      }
      return;
    }
    case MotionKind::Blend2D: {
      // Gradient-band interpolation over cartesian positions: each child's influence falls
      // linearly across the band towards every other child; exact at the children's points.
      const auto& ch = m.children;
      const Vec2 p{values_[static_cast<size_t>(m.parameterX)], values_[static_cast<size_t>(m.parameterY)]};
      // Entries before this index may belong to the other side of a fade, so the normalisation
      // below must start here.
      const size_t first = out.size();
      float total = 0;
      for (size_t i = 0; i < ch.size(); ++i) {
        float w = 1.0f;
        for (size_t j = 0; j < ch.size() && w > 0.0f; ++j) {
          if (i == j) continue;
          const Vec2 ij = ch[j].position - ch[i].position;
          const Vec2 ip = p - ch[i].position;
          // h is 1 at child i and drops to 0 at child j, measured along the line between them. For
          // children at (0,0) and (1,0) and p at (0.25,0), the first gets 0.75 and the second
          // 0.25. The smallest h over all the other children wins.
          const float h = 1.0f - (ip.x * ij.x + ip.y * ij.y) / (ij.x * ij.x + ij.y * ij.y);
          w = std::min(w, clamp01(h));
        }
        if (w > 0.0f) {
          out.push_back({ch[i].clip, w});
          total += w;
        }
      }
      if (total <= 1e-9f) {  // cannot happen for distinct points, but never leave a hole
        size_t best = 0;
        float bestD = 1e30f;
        for (size_t i = 0; i < ch.size(); ++i) {
          const float d = (p - ch[i].position).sqrMagnitude();
          if (d < bestD) bestD = d, best = i;
        }
        out.push_back({ch[best].clip, scale});
        return;
      }
      // The raw weights need not sum to 1: with children at (0,0), (1,0) and (0,1) and p at
      // (0.5,0.5) each gets 0.5, total 1.5, so each ends at a third of scale.
      for (size_t i = first; i < out.size(); ++i) out[i].weight *= scale / total;
      return;
    }
  }
}

// Averages the clip lengths by current blend weight: 2 s at 0.75 and 1 s at 0.25 give 1.75 s. It
// overwrites scratch_, so no caller may hold weights there across this call. A motion without
// clips, or one of almost no length, counts as 1 s, which keeps stateRate from dividing by zero.
float AnimatorPlayback::motionLength(const Motion& m) const {
  if (m.kind == MotionKind::None) return 1.0f;
  scratch_.clear();
  motionWeights(m, 1.0f, scratch_);
  float len = 0, w = 0;
  for (const ClipWeight& cw : scratch_) {
    len += controller_->clips[static_cast<size_t>(cw.clip)]->length * cw.weight;
    w += cw.weight;
  }
  return w > 1e-6f && len > 1e-6f ? len / w : 1.0f;
}

float AnimatorPlayback::stateRate(int layer, int state) const {
  const StateDef& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  return s.speed / motionLength(s.motion);
}

// All conditions must pass, so an empty list holds at once and leaves the choice to the exit time.
// Greater and Less both fail when the value equals the threshold.
bool AnimatorPlayback::conditionsHold(const TransitionDef& t) const {
  for (const TransitionCondition& c : t.conditions) {
    const float v = values_[static_cast<size_t>(c.parameter)];
    switch (c.mode) {
      case ConditionMode::IfTrue: if (v == 0.0f) return false; break;
      case ConditionMode::IfFalse: if (v != 0.0f) return false; break;
      case ConditionMode::Greater: if (!(v > c.threshold)) return false; break;
      case ConditionMode::Less: if (!(v < c.threshold)) return false; break;
    }
  }
  return true;
}

void AnimatorPlayback::startTransition(LayerRuntime& L, const TransitionDef& t) {
  // Parameters are shared by all layers, so a trigger consumed here already reads false for the
  // layers that advance handles later in the same call.
  for (const TransitionCondition& c : t.conditions)
    if (controller_->parameters[static_cast<size_t>(c.parameter)].type == ParameterType::Trigger)
      values_[static_cast<size_t>(c.parameter)] = 0.0f;
  if (t.duration <= 0.0f) {
    L.state = t.to;
    L.time = 0;
    L.next = -1;
    return;
  }
  // The source state and its time are left alone, so the outgoing motion keeps playing while it
  // fades out.
  L.next = t.to;
  L.nextTime = 0;
  L.fadeElapsed = 0;
  L.fadeDuration = t.duration;
}

void AnimatorPlayback::advance(float dt) {
  // A non-finite dt would stay in the accumulated times for good, so the whole step is dropped. A
  // dt of zero still tests transitions.
  if (!controller_ || !std::isfinite(dt)) return;
  for (size_t li = 0; li < layers_.size(); ++li) {
    LayerRuntime& L = layers_[li];
    const LayerDef& def = controller_->layers[li];
    const int layer = static_cast<int>(li);
    L.time += dt * stateRate(layer, L.state);
    if (L.time > 4096.0f) L.time -= 2048.0f;  // keeps the fraction exact, bounds the magnitude
    if (L.next >= 0) {
      L.nextTime += dt * stateRate(layer, L.next);
      // Uses the size of dt, so a fade also finishes when time runs backwards.
      L.fadeElapsed += std::fabs(dt);
      if (L.fadeElapsed >= L.fadeDuration) {
        L.state = L.next;
        // The new state takes over the clock it built up during the fade, so its motion carries on
        // without a jump.
        L.time = L.nextTime;
        L.next = -1;
      }
      // Skips the transition tests even in the step that ends a fade; the new state's transitions
      // are first tested on the next call.
      continue;
    }
    const TransitionDef* fire = nullptr;
    // Pass 0 looks at any-state transitions and pass 1 at those leaving the playing state. The
    // first match wins, so a layer starts at most one transition per call.
    for (int pass = 0; pass < 2 && !fire; ++pass) {
      for (const TransitionDef& t : def.transitions) {
        const bool any = t.from < 0;
        if (any != (pass == 0)) continue;
        if (any ? t.to == L.state : t.from != L.state) continue;
        // Time is not wrapped, so an exit time of 0.9 stays reached in later loops, and 1.9 means
        // well into the second loop.
        if (t.exitTime && L.time < *t.exitTime) continue;
        if (!conditionsHold(t)) continue;
        fire = &t;
        break;
      }
    }
    if (fire) startTransition(L, *fire);
  }
}

void AnimatorPlayback::clipWeights(int layer, std::vector<ClipWeight>& out) const {
  out.clear();
  if (!controller_ || layer < 0 || layer >= layerCount()) return;
  const LayerRuntime& L = layers_[static_cast<size_t>(layer)];
  const LayerDef& def = controller_->layers[static_cast<size_t>(layer)];
  const float f = L.next >= 0 ? clamp01(L.fadeElapsed / std::max(L.fadeDuration, 1e-6f)) : 0.0f;
  std::vector<ClipWeight> raw;
  motionWeights(def.states[static_cast<size_t>(L.state)].motion, 1.0f - f, raw);
  if (L.next >= 0) motionWeights(def.states[static_cast<size_t>(L.next)].motion, f, raw);
  for (const ClipWeight& cw : raw) {
    if (cw.weight <= 0.0f) continue;
    // Both sides of a fade may use the same clip. A quarter of the way from Idle to a blend of
    // Idle 0.75 and Walk 0.25, Idle sums to 0.75 + 0.1875 = 0.9375 and Walk gets 0.0625.
    auto it = std::find_if(out.begin(), out.end(), [&](const ClipWeight& o) { return o.clip == cw.clip; });
    if (it == out.end())
      out.push_back(cw);
    else
      it->weight += cw.weight;
  }
  std::sort(out.begin(), out.end(), [](const ClipWeight& a, const ClipWeight& b) { return a.clip < b.clip; });
}

// Needs a controller and a valid layer index, which evaluate ensures. Unlike clipWeights it
// doesn't merge equal clips, since the two sides of a fade sample them at different times.
void AnimatorPlayback::accumulateLayer(int layer, PoseAccumulator& acc) const {
  acc.clear();
  const LayerRuntime& L = layers_[static_cast<size_t>(layer)];
  const LayerDef& def = controller_->layers[static_cast<size_t>(layer)];
  const float f = L.next >= 0 ? clamp01(L.fadeElapsed / std::max(L.fadeDuration, 1e-6f)) : 0.0f;
  auto add = [&](int state, float normTime, float w) {
    if (w <= 0.0f) return;
    scratch_.clear();
    motionWeights(def.states[static_cast<size_t>(state)].motion, w, scratch_);
    for (const ClipWeight& cw : scratch_) {
      const AnimationClip& clip = *controller_->clips[static_cast<size_t>(cw.clip)];
      // One normalised time drives every clip of a blend, keeping them in phase: at 0.5 a 2 s clip
      // is sampled at 1 s and a 1 s clip at 0.5 s.
      clip.accumulate(normTime * clip.length, cw.weight, acc);
    }
  };
  add(L.state, L.time, 1.0f - f);
  if (L.next >= 0) add(L.next, L.nextTime, f);
}

void AnimatorPlayback::evaluate(HumanPose& out) const {
  out.setIdentity();
  if (!controller_ || layers_.empty()) return;
  // The base layer is resolved straight into the output; its weight isn't used.
  accumulateLayer(0, base_);
  base_.resolve(out);
  for (int li = 1; li < layerCount(); ++li) {
    const float lw = clamp01(layers_[static_cast<size_t>(li)].weight);
    if (lw <= 0.0f) continue;
    accumulateLayer(li, layer_);
    const float coverage = layer_.weight();  // empty states contribute nothing
    if (coverage <= 1e-6f) continue;
    layer_.resolve(layerPose_);
    const HumanBoneMask& mask = controller_->layers[static_cast<size_t>(li)].mask;
    // A partly covered layer pulls less on the pose: weight 0.8 with coverage 0.5 gives 0.4.
    const float amount = lw * std::min(coverage, 1.0f);
    for (int b = 0; b < kHumanBoneCount; ++b) {
      if (!mask.test(static_cast<size_t>(b)) || layer_.boneWeight(b) <= 0.0f) continue;
      const size_t i = static_cast<size_t>(b);
      // Blends from what the lower layers left towards this layer's rotation, so layer order
      // matters, and at amount 1 this layer replaces them on its bones.
      out.rotation[i] = Quat::slerp(out.rotation[i], layerPose_.rotation[i], amount);
    }
    if (mask.test(static_cast<size_t>(index(HumanBone::Hips))))
      out.hipsOffset = lerp(out.hipsOffset, layerPose_.hipsOffset, amount);
  }
}

// Still reports the source state during a cross-fade; it changes once the fade completes.
int AnimatorPlayback::currentState(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].state : -1;
}
int AnimatorPlayback::nextState(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].next : -1;
}
float AnimatorPlayback::normalizedTime(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].time : 0.0f;
}
float AnimatorPlayback::layerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].weight : 0.0f;
}
void AnimatorPlayback::setLayerWeight(int layer, float w) {
  // Layer 0 is refused, as are non-finite weights; others are clamped to 0..1.
  if (layer > 0 && layer < layerCount() && std::isfinite(w)) layers_[static_cast<size_t>(layer)].weight = clamp01(w);
}

bool AnimatorPlayback::play(int layer, std::string_view state, float t) {
  if (!controller_) return false;
  // The layer is used as an index right after this, so stateIndex has to reject a bad layer as
  // well as an unknown name.
  const int s = controller_->stateIndex(layer, state);
  if (s < 0) return false;
  LayerRuntime& L = layers_[static_cast<size_t>(layer)];
  L.state = s;
  L.time = std::isfinite(t) ? t : 0.0f;
  L.next = -1;
  return true;
}

bool AnimatorPlayback::crossFade(int layer, std::string_view state, float duration) {
  if (!controller_) return false;
  const int s = controller_->stateIndex(layer, state);
  if (s < 0) return false;
  // This temporary transition has no conditions, so no trigger is consumed. A duration of zero,
  // negative or non-finite switches at once. During a running fade the target is replaced and the
  // fade restarts from zero, with the source state kept.
  TransitionDef t;
  t.to = s;
  t.duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
  startTransition(layers_[static_cast<size_t>(layer)], t);
  return true;
}

}  // namespace engine
