#pragma once
// Field reflection. Each component lists its fields once, in `void visit(FieldVisitor& v)`:
// v.field("name", member) for a designer setting, v.state("name", member) for run-time state
// (read-outs the component keeps for itself and its readers). That one list serves scene and
// template loading, template cloning, the inspector, the report and debug dumps.
// Components may also list designer-callable operations with v.method(), which event-list
// bindings in scene files resolve by name.
#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Ref.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Object;
class GameObject;
class Component;
class EventList;
class FieldVisitor;

// Type-erased access to a Ref<T> field: the raw handle plus what the target may be.
struct RefField {
  RefBase* ref;
  // Returns the object to store for a candidate GameObject (the GameObject itself, or its
  // component of the field's type), or null when the object does not fit.
  Object* (*fromGameObject)(GameObject&);
  // True when o is of the field's type.
  bool (*accepts)(Object*);
  const char* typeName;  // for error messages

  Object* get() const { return ref->resolve(); }
  void set(Object* o) { ref->assign(o); }
};

// Type-erased access to a std::vector<T> field.
struct ListField {
  void* list;
  size_t (*size)(void*);
  void (*resize)(void*, size_t);
  void (*visitElement)(void*, size_t index, FieldVisitor&);
};

// A value handed to a designer-callable operation: none, a boolean, a whole number or a number.
// Event lists pass one when they carry a value (a toggle's new state, a slider's new value) and
// bindings may fix one in the scene file (a level button calling LoadSceneByIndex with 2).
struct EventArg {
  enum class Kind : uint8_t { None, Bool, Int, Float };
  Kind kind = Kind::None;
  bool b = false;
  int i = 0;
  float f = 0.0f;

  static EventArg of(bool v) { return {Kind::Bool, v, 0, 0.0f}; }
  static EventArg of(int v) { return {Kind::Int, false, v, 0.0f}; }
  static EventArg of(float v) { return {Kind::Float, false, 0, v}; }
  bool operator==(const EventArg&) const = default;
};

// Enum fields are stored as int and named by a fixed table (index = value).
struct EnumField {
  int* value;
  const char* const* names;
  int count;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void field(const char* name, bool& v) = 0;
  virtual void field(const char* name, int& v) = 0;
  virtual void field(const char* name, float& v) = 0;
  virtual void field(const char* name, double& v) = 0;
  virtual void field(const char* name, std::string& v) = 0;
  virtual void field(const char* name, Vec2& v) = 0;
  virtual void field(const char* name, Vec3& v) = 0;
  virtual void field(const char* name, Quat& v) = 0;
  virtual void field(const char* name, Color& v) = 0;
  virtual void field(const char* name, EventList& v) = 0;
  virtual void refField(const char* name, RefField& r) = 0;
  virtual void listField(const char* name, ListField& l) = 0;
  virtual void enumField(const char* name, EnumField& e) = 0;
  // A nested plain struct with its own visit(FieldVisitor&): begin, its fields, end.
  virtual void beginStruct(const char* name) = 0;
  virtual void endStruct() = 0;
  // A designer-callable operation; most visitors ignore it.
  virtual void method(const char* /*name*/, const std::function<void()>& /*call*/) {}
  // A designer-callable operation taking one value of kind `param` (never None); the call
  // receives an argument of exactly that kind.
  virtual void typedMethod(const char* /*name*/, EventArg::Kind /*param*/,
                           const std::function<void(const EventArg&)>& /*call*/) {}
  // True when this visitor only wants methods (lets visit() skip building closures otherwise).
  virtual bool wantsMethods() const { return false; }

  template <class T>
  void field(const char* name, Ref<T>& r);

  // Run-time state: the same field kinds as field(), visited with isState() true (nested
  // struct and list members included).
  template <class... A>
  void state(const char* name, A&&... a) {
    const bool was = inState_;
    inState_ = true;
    field(name, std::forward<A>(a)...);
    inState_ = was;
  }
  template <class E>
    requires std::is_enum_v<E>
  void state(const char* name, E& e, std::initializer_list<const char*> names) {
    const bool was = inState_;
    inState_ = true;
    field(name, e, names);
    inState_ = was;
  }
  // True while a field listed with state() (or nested inside one) is being visited.
  bool isState() const { return inState_; }

  template <class E>
    requires std::is_enum_v<E>
  void field(const char* name, E& e, std::initializer_list<const char*> names) {
    static_assert(sizeof(E) == sizeof(int), "enum fields must be int-sized");
    EnumField f{reinterpret_cast<int*>(&e), names.begin(), static_cast<int>(names.size())};
    enumField(name, f);
  }

  template <class S>
    requires requires(S& s, FieldVisitor& v) { s.visit(v); }
  void field(const char* name, S& s) {
    beginStruct(name);
    s.visit(*this);
    endStruct();
  }

  template <class T>
  void field(const char* name, std::vector<T>& list) {
    ListField l{&list,
                [](void* p) { return static_cast<std::vector<T>*>(p)->size(); },
                [](void* p, size_t n) { static_cast<std::vector<T>*>(p)->resize(n); },
                [](void* p, size_t i, FieldVisitor& v) { v.field("", (*static_cast<std::vector<T>*>(p))[i]); }};
    listField(name, l);
  }

  template <class C>
  void method(const char* name, C* self, void (C::*fn)()) {
    if (wantsMethods()) method(name, std::function<void()>([self, fn] { (self->*fn)(); }));
  }
  template <class C>
  void method(const char* name, C* self, void (C::*fn)(bool)) {
    if (wantsMethods()) typedMethod(name, EventArg::Kind::Bool, [self, fn](const EventArg& a) { (self->*fn)(a.b); });
  }
  template <class C>
  void method(const char* name, C* self, void (C::*fn)(int)) {
    if (wantsMethods()) typedMethod(name, EventArg::Kind::Int, [self, fn](const EventArg& a) { (self->*fn)(a.i); });
  }
  template <class C>
  void method(const char* name, C* self, void (C::*fn)(float)) {
    if (wantsMethods()) typedMethod(name, EventArg::Kind::Float, [self, fn](const EventArg& a) { (self->*fn)(a.f); });
  }

 private:
  bool inState_ = false;
};

// The first live component of g that `accepts` takes, or null (defined with GameObject).
Object* firstComponentAccepted(GameObject& g, bool (*accepts)(Object*));

// Defined here, not with GameObject, so that any visit() compiles with this header alone.
template <class T>
void FieldVisitor::field(const char* name, Ref<T>& r) {
  RefField f{&static_cast<RefBase&>(r), nullptr, nullptr, T::kTypeName};
  f.accepts = [](Object* o) { return dynamic_cast<T*>(o) != nullptr; };
  if constexpr (std::is_same_v<T, GameObject>)
    f.fromGameObject = [](GameObject& g) -> Object* { return static_cast<T*>(&g); };  // T is GameObject
  else
    f.fromGameObject = [](GameObject& g) -> Object* { return firstComponentAccepted(g, [](Object* o) { return dynamic_cast<T*>(o) != nullptr; }); };
  refField(name, f);
}

}  // namespace engine
