/*
 * Turns a component's reflected fields into JSON and back by passing visitors to its visit().
 * Reading goes from text through applyFieldsJson and readFields to a Reader, which looks up each
 * visited field in the JSON, checks it and writes it to the component; keys left over at the end
 * are errors. Writing goes through writeFields to a Writer, which builds nested objects on a stack
 * and leaves out state unless told otherwise. Both keep a stack in step with beginStruct and
 * endStruct, so those calls must be balanced. References cross the boundary as text, through the
 * caller's RefLookup and RefNamer.
 */
#include "engine/assets/FieldJson.h"

#include "engine/assets/detail/JsonFieldIO.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/EventList.h"
#include "engine/runtime/JsonText.h"
#include "engine/scene/GameObject.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace engine::detail {

using nlohmann::json;

// Brings both written forms of a reference to one string for the lookup: "Room/Door" stays as it
// is and {"template": "Crate"} becomes "template:Crate". An object with a second key is refused.
bool refText(const json& v, std::string& out) {
  if (v.is_string()) {
    out = v.get<std::string>();
    return true;
  }
  // contains() must come before the [] access, since indexing a const json by an absent key is
  // undefined.
  if (v.is_object() && v.size() == 1 && v.contains("template") && v["template"].is_string()) {
    out = "template:" + v["template"].get<std::string>();
    return true;
  }
  return false;
}

// Leaves out untouched on failure. The range is tested as a double because converting a double
// beyond float's range is undefined: 1e39 is refused, while 0.1 is accepted and rounded to the
// nearest float.
bool jsonFloat(const json& v, float& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

// Accepts whole numbers however they are written, so 3 and 3.0 both give 3 while 2.5 is refused;
// out is set only on success.
bool jsonInt(const json& v, int& out) {
  // Unsigned values are tested first because is_number_integer() is true for them too, and one
  // above the int64 range would wrap to a negative number in the signed branch.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v.get<uint64_t>());
    return true;
  }
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(i);
    return true;
  }
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  // NaN fails the floor comparison, as it is unequal to itself, and infinity passes that but fails
  // the range test, so the cast below gets only whole values that fit.
  if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(d);
  return true;
}

namespace {

// Reads an array of nMin to n floats; nMin 0 means exactly n. Elements are written as they are
// checked, so a failure at the third leaves the first two in out. Callers therefore read into a
// local array and assign the field only on success.
bool readFloats(const json& v, float* out, size_t n, size_t nMin = 0) {
  if (!v.is_array()) return false;
  if (nMin == 0) nMin = n;
  if (v.size() < nMin || v.size() > n) return false;
  for (size_t i = 0; i < v.size(); ++i)
    if (!jsonFloat(v[i], out[i])) return false;
  return true;
}

// Names the JSON type for "expected X, got Y" messages; integers, unsigned integers and floats
// share the default case.
const char* kindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a number";
  }
}

// Walks visit() with a stack of JSON objects; the first problem stops all further writes. A
// frame keeps only the field name and list index it stands for: the path text of a problem is
// put together when one is reported.
class Reader final : public FieldVisitor {
 public:
  // The lookup, where and error arguments are kept as references and root as a pointer, so they
  // must outlive the Reader.
  Reader(const json& root, const RefLookup& lookup, const std::string& where, std::string& error)
      : lookup_(lookup), error_(error), where_(where) {
    frames_.push_back(Frame{&root, "", kNoIndex, {}});
  }

  bool ok() const { return !failed_; }
  // Reports the first key of the innermost frame that no visited field asked for, which catches
  // misspelt names. It can run only after all fields of that frame were visited: endStruct() calls
  // it for structs and readFields() for the root.
  void checkUnused() {
    if (failed_) return;
    const Frame& f = frames_.back();
    for (auto it = f.value->begin(); it != f.value->end(); ++it) {
      if (it.key() == "type" || it.key() == "enabled") continue;
      if (!f.used.count(it.key())) {
        fail(path("") + "." + it.key() + ": unknown field");
        return;
      }
    }
  }

  void field(const char* n, bool& v) override {
    // Both arms are made void so that ?: can pair an assignment with wrong(), which returns void.
    // An absent field yields null from take() and keeps its current value.
    if (const json* j = take(n))
      j->is_boolean() ? void(v = j->get<bool>()) : wrong(n, *j, "a boolean");
  }
  void field(const char* n, int& v) override {
    if (const json* j = take(n)) {
      if (jsonInt(*j, v)) return;
      // Two messages: a non-number has the wrong type, while a number such as 2.5 or 3000000000
      // has the right type but does not fit an int.
      if (!j->is_number()) return wrong(n, *j, "an integer");
      fail(path(n) + ": " + j->dump() + " is not a whole number in " + std::to_string(std::numeric_limits<int>::min()) +
           ".." + std::to_string(std::numeric_limits<int>::max()));
    }
  }
  void field(const char* n, float& v) override {
    if (const json* j = take(n)) {
      if (jsonFloat(*j, v)) return;
      if (!j->is_number()) return wrong(n, *j, "a number");
      fail(path(n) + ": " + j->dump() + " is out of range for a 32-bit float (magnitude at most 3.4e38)");
    }
  }
  void field(const char* n, double& v) override {
    if (const json* j = take(n)) j->is_number() ? void(v = j->get<double>()) : wrong(n, *j, "a number");
  }
  void field(const char* n, std::string& v) override {
    if (const json* j = take(n)) j->is_string() ? void(v = j->get<std::string>()) : wrong(n, *j, "a string");
  }
  void field(const char* n, Vec2& v) override {
    if (const json* j = take(n)) {
      float f[2];
      if (readFloats(*j, f, 2)) v = {f[0], f[1]};
      else wrong(n, *j, "[x, y] (finite 32-bit floats)");
    }
  }
  void field(const char* n, Vec3& v) override {
    if (const json* j = take(n)) {
      float f[3];
      if (readFloats(*j, f, 3)) v = {f[0], f[1], f[2]};
      else wrong(n, *j, "[x, y, z] (finite 32-bit floats)");
    }
  }
  void field(const char* n, Quat& v) override {
    if (const json* j = take(n)) {
      float f[4];
      // The four-number form is tried first; an object fails it without touching f, which is then
      // reused for the three angles.
      if (readFloats(*j, f, 4)) {
        v = {f[0], f[1], f[2], f[3]};
      } else if (j->is_object() && j->size() == 1 && j->contains("euler") && readFloats((*j)["euler"], f, 3)) {
        v = Quat::euler(f[0], f[1], f[2]);
      } else {
        wrong(n, *j, "[x, y, z, w] or {\"euler\": [x, y, z]}");
      }
    }
  }
  void field(const char* n, Color& v) override {
    if (const json* j = take(n)) {
      // Alpha starts at 1 and stays so when only three numbers are given: [0.5, 0, 0] reads as
      // {0.5, 0, 0, 1}.
      float f[4] = {1, 1, 1, 1};
      if (readFloats(*j, f, 4, 3)) v = {f[0], f[1], f[2], f[3]};
      else wrong(n, *j, "[r, g, b] or [r, g, b, a]");
    }
  }
  // A given array replaces the bindings already in the list, and an absent field leaves them
  // alone. Bindings are added one by one as they pass the checks, so after an error those before
  // the bad entry remain. The target's components are searched here, so they must already exist
  // when fields are read.
  void field(const char* n, EventList& list) override {
    const json* j = take(n);
    if (!j) return;
    if (!j->is_array()) return wrong(n, *j, "an array of bindings");
    list.clearBindings();
    for (size_t i = 0; i < j->size() && !failed_; ++i) {
      const json& b = (*j)[i];
      // A lambda, so the path text is built only when an error needs it.
      const auto at = [&] { return path(n) + "[" + std::to_string(i) + "]"; };
      if (!b.is_object() || !b.contains("target") || !b.contains("method") || !b["method"].is_string() ||
          (b.contains("component") && !b["component"].is_string()))
        return fail(at() + ": a binding needs \"target\", \"component\" and \"method\"");
      std::string ref;
      if (!refText(b["target"], ref)) return fail(at() + ".target: expected a reference");
      GameObject* target = lookup_ ? lookup_(ref) : nullptr;
      if (!target) return fail(at() + ".target: no object \"" + ref + "\"");
      EventArg arg;
      if (b.contains("arg")) {
        const json& a = b["arg"];
        // The JSON spelling picks the argument's kind: 3 becomes an int and 3.0 a float. Integers
        // are compared as doubles, so a large unsigned value cannot wrap into the int range.
        if (a.is_boolean()) arg = EventArg::of(a.get<bool>());
        else if (a.is_number_integer() && a.get<double>() >= INT_MIN && a.get<double>() <= INT_MAX) arg = EventArg::of(a.get<int>());
        else if (a.is_number_float() && std::isfinite(a.get<double>())) arg = EventArg::of(a.get<float>());
        else return fail(at() + ".arg: expected a boolean, a whole number or a number, got " + kindOf(a));
      }
      // The operation must exist now: a binding that can never run is a set-up error.
      const std::string component = b.value("component", std::string());
      const std::string method = b["method"].get<std::string>();
      Component* on = nullptr;
      for (const auto& c : target->components())
        if (component == c->typeName()) {
          on = c.get();
          break;
        }
      if (!on) return fail(at() + ".component: \"" + ref + "\" has no component \"" + component + "\"");
      const MethodSet methods = EventList::findMethods(*on, method);
      if (!methods.any()) return fail(at() + ".method: " + component + " has no operation \"" + method + "\"");
      if (!methods.accepts(arg)) return fail(at() + ".arg: " + component + "." + method + " takes no argument of this kind");
      list.addBinding(EventBinding{target, component, method, arg});
    }
  }
  // An explicit null clears the reference, unlike an absent field, which keeps it. Text is
  // resolved to a GameObject first, then fromGameObject() picks what the field's type needs from
  // it, so a reference to a component is written as the path of its object.
  void refField(const char* n, RefField& r) override {
    const json* j = take(n);
    if (!j) return;
    if (j->is_null()) return r.set(nullptr);
    std::string ref;
    if (!refText(*j, ref)) return wrong(n, *j, "a reference (path string or {\"template\": name})");
    GameObject* g = lookup_ ? lookup_(ref) : nullptr;
    if (!g) return fail(path(n) + ": no object \"" + ref + "\"");
    Object* o = r.fromGameObject(*g);
    if (!o) return fail(path(n) + ": \"" + ref + "\" has no " + r.typeName);
    r.set(o);
  }
  void listField(const char* n, ListField& l) override {
    const json* j = take(n);
    if (!j) return;
    if (!j->is_array()) return wrong(n, *j, "an array");
    // The length is checked before resize(), so an oversized list never makes the component
    // allocate its elements.
    if (j->size() > kMaxListLength) return fail(path(n) + ": list longer than " + std::to_string(kMaxListLength));
    l.resize(l.list, j->size());
    // Each element is visited as the field "" of a one-key wrapper object.
    std::vector<json> wrapped;
    // Frames point into this vector, so it is filled completely before the first one is pushed;
    // growing it later would leave them dangling.
    wrapped.reserve(j->size());
    for (const json& el : *j) wrapped.push_back(json{{"", el}});
    for (size_t i = 0; i < wrapped.size() && !failed_; ++i) {
      frames_.push_back(Frame{&wrapped[i], n, i, {}});
      l.visitElement(l.list, i, *this);
      frames_.pop_back();
    }
  }
  // Takes a name or an index. With three names, 2 is accepted, 3 fails with "out of range 0..2",
  // and 2.0 is refused because it is not stored as an integer.
  void enumField(const char* n, EnumField& e) override {
    const json* j = take(n);
    if (!j) return;
    if (j->is_string()) {
      const std::string s = j->get<std::string>();
      for (int i = 0; i < e.count; ++i)
        if (s == e.names[i]) {
          *e.value = i;
          return;
        }
      return fail(path(n) + ": unknown value \"" + s + "\"");
    }
    if (j->is_number_integer()) {
      int v = -1;
      if (jsonInt(*j, v) && v >= 0 && v < e.count) {
        *e.value = v;
        return;
      }
      return fail(path(n) + ": value " + j->dump() + " out of range 0.." + std::to_string(e.count - 1));
    }
    wrong(n, *j, "an enum name");
  }
  // A frame is pushed even when the value is absent or wrong, because visit() goes on to call
  // endStruct(), which pops one.
  void beginStruct(const char* n) override {
    const json* j = take(n);
    if (j && !j->is_object()) {
      wrong(n, *j, "an object");
      j = nullptr;
    }
    // Absent structs keep their defaults: visit them against an empty object.
    frames_.push_back(Frame{j ? j : &empty_, n, kNoIndex, {}});
  }
  void endStruct() override {
    checkUnused();
    frames_.pop_back();
  }

 private:
  static constexpr size_t kMaxListLength = 1u << 20;
  static constexpr size_t kNoIndex = static_cast<size_t>(-1);
  // The name is a borrowed pointer, so the string given to beginStruct() or listField() must stay
  // valid until the frame is popped.
  struct Frame {
    const json* value;
    const char* name;  // the struct or list field this frame reads ("" for the root, list elements' own)
    size_t index;      // the element's index in that list, or kNoIndex
    std::set<std::string> used;
  };

  // The text path of field n of the innermost frame ("" for the frame itself): built on a
  // problem only.
  std::string path(const char* n) const {
    std::string s = where_;
    for (const Frame& f : frames_) {
      if (*f.name) s += std::string(".") + f.name;
      if (f.index != kNoIndex) s += "[" + std::to_string(f.index) + "]";
    }
    if (*n) s += std::string(".") + n;
    return s;
  }
  // The value given for field n, or null when it is absent (or after a failure). A value given
  // for run-time state is an error: files hold settings only, the component owns its state.
  const json* take(const char* n) {
    // After a failure every field looks absent, which is how the rest of visit() runs through
    // without writing.
    if (failed_) return nullptr;
    Frame& f = frames_.back();
    auto it = f.value->find(n);
    if (it == f.value->end()) return nullptr;
    f.used.insert(n);
    if (isState()) {
      fail(path(n) + ": run-time state, not a setting (files set settings only)");
      return nullptr;
    }
    return &*it;
  }
  void wrong(const char* n, const json& v, const char* expected) {
    fail(path(n) + ": expected " + expected + ", got " + kindOf(v));
  }
  // Keeps the first message only; later ones would merely follow from it.
  void fail(const std::string& msg) {
    if (failed_) return;
    failed_ = true;
    error_ = msg;
  }

  const RefLookup& lookup_;
  std::string& error_;
  const std::string& where_;
  std::vector<Frame> frames_;
  json empty_ = json::object();
  bool failed_ = false;
};

// Each float is widened to double exactly, so reading the number back gives the same float, though
// 0.1f prints with more digits than 0.1.
json floats(std::initializer_list<float> fs) {
  json a = json::array();
  for (float f : fs) a.push_back(f);
  return a;
}

// The top of stack_ is the object now being filled, and its bottom entry is the component's own.
// Structs and list elements push an object, fill it, pop it and store it in the one below.
class Writer final : public FieldVisitor {
 public:
  Writer(const RefNamer& namer, FieldSet which) : namer_(namer), which_(which) { stack_.push_back(json::object()); }
  json result() { return stack_.front(); }

  void field(const char* n, bool& v) override { put(n, v); }
  void field(const char* n, int& v) override { put(n, v); }
  void field(const char* n, float& v) override { put(n, v); }
  void field(const char* n, double& v) override { put(n, v); }
  void field(const char* n, std::string& v) override { put(n, v); }
  void field(const char* n, Vec2& v) override { put(n, floats({v.x, v.y})); }
  void field(const char* n, Vec3& v) override { put(n, floats({v.x, v.y, v.z})); }
  void field(const char* n, Quat& v) override { put(n, floats({v.x, v.y, v.z, v.w})); }
  void field(const char* n, Color& v) override { put(n, floats({v.r, v.g, v.b, v.a})); }
  void field(const char* n, EventList& list) override {
    json a = json::array();
    for (const EventBinding& b : list.bindings()) {
      GameObject* g = b.target.get();
      json one = {{"target", g ? ref(*g) : json()}, {"component", b.component}, {"method", b.method}};
      switch (b.arg.kind) {
        case EventArg::Kind::Bool: one["arg"] = b.arg.b; break;
        case EventArg::Kind::Int: one["arg"] = b.arg.i; break;
        case EventArg::Kind::Float: one["arg"] = b.arg.f; break;
        case EventArg::Kind::None: break;
      }
      a.push_back(std::move(one));
    }
    put(n, std::move(a));
  }
  void refField(const char* n, RefField& r) override {
    Object* o = r.get();
    if (!o) return put(n, nullptr);
    // A component is written as its GameObject, matching the Reader, which resolves the object and
    // then finds the component on it.
    const Component* c = dynamic_cast<const Component*>(o);
    put(n, ref(c ? static_cast<const Object&>(c->gameObject()) : *o));
  }
  void listField(const char* n, ListField& l) override {
    json a = json::array();
    const size_t count = l.size(l.list);
    for (size_t i = 0; i < count; ++i) {
      stack_.push_back(json::object());
      l.visitElement(l.list, i, *this);
      json el = stack_.back();
      stack_.pop_back();
      // An element visited as the field "" is unwrapped, so 5 is collected as {"": 5} and stored
      // as 5.
      a.push_back(el.contains("") ? el[""] : el);
    }
    put(n, std::move(a));
  }
  void enumField(const char* n, EnumField& e) override {
    // A value with no name is written as its number, which keeps names from being indexed outside
    // its bounds.
    if (*e.value >= 0 && *e.value < e.count)
      put(n, e.names[*e.value]);
    else
      put(n, *e.value);
  }
  void beginStruct(const char* n) override {
    names_.push_back(n);
    stack_.push_back(json::object());
  }
  void endStruct() override {
    json s = stack_.back();
    stack_.pop_back();
    // The struct is popped first so that put() stores it in its parent, and its name is popped
    // last because c_str() points into it.
    put(names_.back().c_str(), std::move(s));
    names_.pop_back();
  }

 private:
  json ref(const Object& target) {
    const std::string s = namer_ ? namer_(target) : std::string();
    // Reverses refText(): 9 is the length of "template:", so "template:Crate" becomes {"template":
    // "Crate"}. An empty name, or no namer, becomes null.
    if (s.rfind("template:", 0) == 0) return json{{"template", s.substr(9)}};
    return s.empty() ? json() : json(s);
  }
  // A state value is left out of a settings-only dump (its struct and list members with it).
  void put(const char* n, json v) {
    if (which_ == FieldSet::Settings && isState()) return;
    stack_.back()[n] = std::move(v);
  }

  const RefNamer& namer_;
  FieldSet which_;
  std::vector<json> stack_;
  std::vector<std::string> names_;
};

}  // namespace

// Fields are written during the visit, so those accepted before an error stay changed; a caller
// that gets false must not assume the component is as it was.
bool readFields(Component& c, const json& obj, const RefLookup& lookup, const std::string& where,
                std::string& error) {
  if (!obj.is_object()) {
    error = where + ": expected an object";
    return false;
  }
  Reader r(obj, lookup, where, error);
  c.visit(r);
  r.checkUnused();
  // "enabled" is applied last and only if all fields were accepted, so a rejected object does not
  // switch the component on or off. Without the key the current state stays.
  if (r.ok() && obj.contains("enabled")) {
    if (!obj["enabled"].is_boolean()) {
      error = where + ".enabled: expected a boolean";
      return false;
    }
    c.setEnabled(obj["enabled"].get<bool>());
  }
  return r.ok();
}

json writeFields(Component& c, const RefNamer& namer, FieldSet which) {
  Writer w(namer, which);
  c.visit(w);
  json out = w.result();
  // Added after the visit, so these two keys win over a field of the same name. checkUnused() lets
  // both pass when the text is read back.
  out["type"] = c.typeName();
  if (!c.enabled()) out["enabled"] = false;
  return out;
}

}  // namespace engine::detail

namespace engine {

// Text that does not parse is refused before the component is visited, so in that case nothing on
// it has changed.
bool applyFieldsJson(Component& c, const std::string& fieldsJson, const RefLookup& lookup,
                     const std::string& where, std::string& error) {
  nlohmann::json j;
  if (std::string e; !parseJsonText(fieldsJson, j, e)) {
    error = where + ": malformed JSON (" + e + ")";
    return false;
  }
  return detail::readFields(c, j, lookup, where, error);
}

std::string fieldsToJson(Component& c, const RefNamer& namer, int indent, FieldSet which) {
  return detail::writeFields(c, namer, which).dump(indent);
}

}  // namespace engine
