/*
 * Parses controller JSON into an AnimatorController whose cross-references are indices rather than
 * names. parse() reads parameters, then layers; within a layer, states come before the default
 * state and the transitions, since each stage looks up names an earlier one stored. Clips are
 * fetched through the caller's resolver and shared by index across layers. The first problem
 * records an error and ends the parse with null, so a half-built controller is never returned.
 */
#include "engine/animation/AnimatorController.h"

#include "engine/animation/JsonRead.h"
#include "engine/runtime/JsonText.h"

#include <algorithm>

namespace engine {

int AnimatorController::parameterIndex(std::string_view n) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return static_cast<int>(i);
  return -1;
}

// Returns the first state with this name, or -1. A layer out of range gives -1 too, so callers
// need no range check of their own.
int AnimatorController::stateIndex(int layer, std::string_view n) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

// Matches the clip's own name field. The handles are dereferenced untested, which holds for parsed
// controllers because clip() refuses null ones.
int AnimatorController::clipIndex(std::string_view n) const {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i]->name == n) return static_cast<int>(i);
  return -1;
}

namespace {

using json = nlohmann::json;

// Working state of one parse() call: it holds only references and must not outlive them. The "at"
// arguments carry the JSON path for messages, such as layers[0].states[2]. Returns of the form
// "fail(...), false" use the comma operator: the error is recorded, then the last value is
// returned.
struct Parser {
  JsonReader& r;
  AnimatorController& c;
  const AnimatorController::ClipResolver& resolve;

  // Checks presence, type and size but hands nothing back. True also covers an absent optional
  // key, so callers still have to ask contains() before indexing.
  bool array(const json& j, const char* key, const std::string& at, bool required) {
    const auto it = j.find(key);
    if (it == j.end()) return !required || (r.fail(JsonReader::path(at, key), "missing"), false);
    if (!it->is_array() || it->size() > AnimatorController::kMaxItems)
      return r.fail(JsonReader::path(at, key), "must be an array of at most 256 entries"), false;
    return true;
  }

  // Gives the clip's index in c.clips, or -1 with the error set. Entries are only appended, so
  // indices handed out earlier stay valid, and a name already in the list is not resolved again.
  int clip(const json& j, const std::string& at) {
    std::string n;
    if (!r.string(j, "clip", n, true, at)) return -1;
    if (int i = c.clipIndex(n); i >= 0) return i;
    ClipHandle h = resolve ? resolve(n) : nullptr;
    if (!h) return r.fail(at + ".clip", "unknown clip \"" + n + "\""), -1;
    c.clips.push_back(std::move(h));
    return static_cast<int>(c.clips.size()) - 1;
  }

  int floatParameter(const json& j, const char* key, const std::string& at) {
    std::string n;
    if (!r.string(j, key, n, true, at)) return -1;
    const int p = c.parameterIndex(n);
    if (p < 0) return r.fail(JsonReader::path(at, key), "unknown parameter \"" + n + "\""), -1;
    if (c.parameters[static_cast<size_t>(p)].type != ParameterType::Float)
      return r.fail(JsonReader::path(at, key), "blend parameter must be a float"), -1;
    return p;
  }

  // Looks for clip, then blend1d, then blend2d, and uses the first one present without reading the
  // others. A state with none of them is valid and leaves m as it was.
  bool motion(const json& s, const std::string& at, Motion& m) {
    if (s.contains("clip")) {
      m.kind = MotionKind::Clip;
      m.clip = clip(s, at);
      return m.clip >= 0;
    }
    const bool is1d = s.contains("blend1d"), is2d = s.contains("blend2d");
    if (!is1d && !is2d) return true;  // empty state
    const std::string bat = at + (is1d ? ".blend1d" : ".blend2d");
    const json& b = s[is1d ? "blend1d" : "blend2d"];
    if (!b.is_object()) return r.fail(bat, "must be an object"), false;
    m.kind = is1d ? MotionKind::Blend1D : MotionKind::Blend2D;
    if (is1d) {
      if ((m.parameterX = floatParameter(b, "parameter", bat)) < 0) return false;
    } else {
      if ((m.parameterX = floatParameter(b, "x", bat)) < 0) return false;
      if ((m.parameterY = floatParameter(b, "y", bat)) < 0) return false;
    }
    if (!array(b, "children", bat, true)) return false;
    const json& ch = b["children"];
    if (ch.empty()) return r.fail(bat + ".children", "must not be empty"), false;
    for (size_t i = 0; i < ch.size(); ++i) {
      const std::string cat = bat + ".children[" + std::to_string(i) + "]";
      if (!ch[i].is_object()) return r.fail(cat, "must be an object"), false;
      BlendChild bc;
      if ((bc.clip = clip(ch[i], cat)) < 0) return false;
      if (is1d) {
        if (!r.number(ch[i], "threshold", bc.threshold, true, cat)) return false;
      } else {
        std::vector<float> p;
        if (!ch[i].contains("position") || !r.tuple(ch[i]["position"], 2, p))
          return r.fail(cat + ".position", "must be [x, y]"), false;
        bc.position = {p[0], p[1]};
        // Compares squared distances, so positions closer than 0.0001 count as equal: (0, 0) and
        // (0.00005, 0) give 2.5e-9 and are refused, while (0, 0) and (0.001, 0) give 1e-6 and
        // pass.
        for (const BlendChild& o : m.children)
          if ((o.position - bc.position).sqrMagnitude() < 1e-8f)
            return r.fail(cat + ".position", "repeats another child's position"), false;
      }
      m.children.push_back(bc);
    }
    // Puts neighbouring thresholds next to each other: 1, 0, 0.5 becomes 0, 0.5, 1. Equal
    // thresholds are allowed and keep their file order.
    if (is1d)
      std::stable_sort(m.children.begin(), m.children.end(),
                       [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
    return true;
  }

  // Fills L from one layer object. All states are read before any transition, so a transition may
  // name a state wherever it stands in the states array.
  bool layer(const json& l, const std::string& at, LayerDef& L, bool base) {
    if (!l.is_object()) return r.fail(at, "must be an object"), false;
    if (!r.string(l, "name", L.name, true, at)) return false;
    if (!r.number(l, "weight", L.weight, false, at)) return false;
    // Out-of-range weights are pulled into 0 to 1 rather than refused: 1.5 becomes 1.
    L.weight = std::clamp(L.weight, 0.0f, 1.0f);
    if (l.contains("mask")) {
      if (!array(l, "mask", at, true)) return false;
      for (const json& b : l["mask"]) {
        const auto bone = b.is_string() ? humanBoneFromName(b.get<std::string>()) : std::nullopt;
        if (!bone) return r.fail(at + ".mask", "holds an unknown humanoid bone"), false;
        L.mask.set(static_cast<size_t>(index(*bone)));
      }
    } else {
      // No mask key means all bones, whereas an empty mask array selects none.
      L.mask.set();
    }
    // The base layer covers all bones whatever its mask says, though a malformed mask has already
    // failed the parse by now.
    if (base) L.mask.set();
    if (!array(l, "states", at, true)) return false;
    const json& ss = l["states"];
    if (ss.empty()) return r.fail(at + ".states", "must not be empty"), false;
    for (size_t i = 0; i < ss.size(); ++i) {
      const std::string sat = at + ".states[" + std::to_string(i) + "]";
      if (!ss[i].is_object()) return r.fail(sat, "must be an object"), false;
      StateDef st;
      if (!r.string(ss[i], "name", st.name, true, sat)) return false;
      // Names must be unique within a layer because lookups return the first match and could not
      // reach a second.
      for (const StateDef& o : L.states)
        if (o.name == st.name) return r.fail(sat + ".name", "repeats state \"" + st.name + "\""), false;
      if (!r.number(ss[i], "speed", st.speed, false, sat)) return false;
      if (!motion(ss[i], sat, st.motion)) return false;
      L.states.push_back(std::move(st));
    }
    auto stateByName = [&](const std::string& n) -> int {
      for (size_t i = 0; i < L.states.size(); ++i)
        if (L.states[i].name == n) return static_cast<int>(i);
      return -1;
    };
    // Without a default key the first state is used; front() is valid because an empty states
    // array was refused above.
    std::string def = L.states.front().name;
    if (!r.string(l, "default", def, false, at)) return false;
    if ((L.defaultState = stateByName(def)) < 0) return r.fail(at + ".default", "unknown state \"" + def + "\""), false;
    if (!array(l, "transitions", at, false)) return false;
    if (!l.contains("transitions")) return true;
    const json& ts = l["transitions"];
    for (size_t i = 0; i < ts.size(); ++i) {
      const std::string tat = at + ".transitions[" + std::to_string(i) + "]";
      const json& t = ts[i];
      if (!t.is_object()) return r.fail(tat, "must be an object"), false;
      TransitionDef td;
      std::string from, to;
      if (!r.string(t, "from", from, true, tat) || !r.string(t, "to", to, true, tat)) return false;
      // The name "*" is stored as -1, the same value stateByName() gives for a miss, so the next
      // line has to test the name as well.
      td.from = from == "*" ? -1 : stateByName(from);
      if (from != "*" && td.from < 0) return r.fail(tat + ".from", "unknown state \"" + from + "\""), false;
      if ((td.to = stateByName(to)) < 0) return r.fail(tat + ".to", "unknown state \"" + to + "\""), false;
      if (!r.number(t, "duration", td.duration, false, tat)) return false;
      if (td.duration < 0) return r.fail(tat + ".duration", "must not be negative"), false;
      if (t.contains("exitTime")) {
        float e = 0;
        if (!r.number(t, "exitTime", e, true, tat)) return false;
        if (e < 0) return r.fail(tat + ".exitTime", "must not be negative"), false;
        td.exitTime = e;
      }
      if (!array(t, "conditions", tat, false)) return false;
      if (t.contains("conditions")) {
        const json& cs = t["conditions"];
        for (size_t k = 0; k < cs.size(); ++k) {
          const std::string cat = tat + ".conditions[" + std::to_string(k) + "]";
          if (!cs[k].is_object()) return r.fail(cat, "must be an object"), false;
          TransitionCondition tc;
          std::string pn, mode;
          if (!r.string(cs[k], "parameter", pn, true, cat) || !r.string(cs[k], "mode", mode, true, cat)) return false;
          if ((tc.parameter = c.parameterIndex(pn)) < 0)
            return r.fail(cat + ".parameter", "unknown parameter \"" + pn + "\""), false;
          // Triggers count as bools here: they take true or false and refuse greater and less.
          const bool isBool = c.parameters[static_cast<size_t>(tc.parameter)].type != ParameterType::Float;
          if (mode == "true" || mode == "false") {
            if (!isBool) return r.fail(cat + ".mode", "\"" + mode + "\" needs a bool parameter"), false;
            tc.mode = mode == "true" ? ConditionMode::IfTrue : ConditionMode::IfFalse;
          } else if (mode == "greater" || mode == "less") {
            if (isBool) return r.fail(cat + ".mode", "\"" + mode + "\" needs a float parameter"), false;
            tc.mode = mode == "greater" ? ConditionMode::Greater : ConditionMode::Less;
            if (!r.number(cs[k], "threshold", tc.threshold, true, cat)) return false;
          } else {
            return r.fail(cat + ".mode", "must be true, false, greater or less"), false;
          }
          td.conditions.push_back(tc);
        }
      }
      if (td.conditions.empty() && !td.exitTime)
        return r.fail(tat, "needs a condition or an exit time (it would fire every frame)"), false;
      L.transitions.push_back(std::move(td));
    }
    return true;
  }
};

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::parse(std::string_view text, const ClipResolver& clips,
                                                                    std::string& error) {
  json j;
  if (!parseJsonObjectText(text, kMaxFileBytes, j, error)) return nullptr;
  JsonReader r(error);
  auto c = std::make_shared<AnimatorController>();
  Parser p{r, *c, clips};
  if (!r.expectFormat(j, "zov.animator", 1)) return nullptr;
  if (!r.string(j, "name", c->name, false)) return nullptr;
  if (!p.array(j, "parameters", "", false)) return nullptr;
  if (j.contains("parameters")) {
    const json& ps = j["parameters"];
    for (size_t i = 0; i < ps.size(); ++i) {
      const std::string at = "parameters[" + std::to_string(i) + "]";
      // The result of fail() converts to the null return value, so it can be returned directly
      // here.
      if (!ps[i].is_object()) return r.fail(at, "must be an object");
      ParameterDef pd;
      std::string type;
      if (!r.string(ps[i], "name", pd.name, true, at) || !r.string(ps[i], "type", type, true, at)) return nullptr;
      if (c->parameterIndex(pd.name) >= 0) return r.fail(at + ".name", "repeats parameter \"" + pd.name + "\"");
      if (type == "float") {
        pd.type = ParameterType::Float;
        if (!r.number(ps[i], "default", pd.defaultValue, false, at)) return nullptr;
      } else if (type == "bool" || type == "trigger") {
        pd.type = type == "bool" ? ParameterType::Bool : ParameterType::Trigger;
        bool b = false;
        if (!r.boolean(ps[i], "default", b, false, at)) return nullptr;
        // The parameter types share one float default, so true is stored as 1 and false as 0.
        pd.defaultValue = b ? 1.0f : 0.0f;
      } else {
        return r.fail(at + ".type", "must be float, bool or trigger");
      }
      c->parameters.push_back(std::move(pd));
    }
  }
  if (!p.array(j, "layers", "", true)) return nullptr;
  const json& ls = j["layers"];
  if (ls.empty()) return r.fail("layers", "must not be empty");
  for (size_t i = 0; i < ls.size(); ++i) {
    LayerDef L;
    if (!p.layer(ls[i], "layers[" + std::to_string(i) + "]", L, i == 0)) return nullptr;
    if (i == 0) L.weight = 1;  // the base layer is the pose itself
    c->layers.push_back(std::move(L));
  }
  // Runs last because the clip list is complete only after the final layer. The masks are united:
  // with one clip on the arms and one on the legs, both sets count as animated and the remaining
  // bones do not. One clip with hips keys is enough to set animatesHips.
  for (const ClipHandle& clip : c->clips) {
    c->animatedBones |= clip->animatedBones();
    if (!clip->hips.times.empty()) c->animatesHips = true;
  }
  return c;
}

}  // namespace engine
