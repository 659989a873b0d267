#pragma once
// EventList: a named list of argument-less handlers, invoked synchronously and in order.
// Designer bindings (from scene files: target object, component type, operation name) run
// first, in file order; handlers added at run time follow, in the order they were added.
//
// Values: a list may be invoked with a value (a toggle's state, a slider's value). A binding with
// a fixed argument from the file calls the operation taking that kind (a whole number also feeds
// an operation taking a number); a binding without one calls the operation taking the value's
// kind when the component has it, else the argument-less operation of that name. Run-time
// handlers take no value; they read it from the component that raised the event.
//
// Re-entrancy: handlers added during an invoke do not run in that invoke; handlers removed
// during an invoke are skipped if they had not run yet; a handler whose owner component (or
// whose binding's target) has been destroyed is skipped. Invoking the list again from a handler
// runs it again, nested. A handler may free the list itself (destroying its component at once):
// every invoke of it in progress then returns without touching it again.
//
// Depth bound: an invoke nested kMaxNestedInvokes deep in the same list (a binding that calls
// back into its own list, or two lists that call each other) runs nothing, logs one error
// "Event list nested too deep: <binding or handler>" to the world of the first live binding target or
// handler owner, and returns; the outer invokes go on. Without it such a loop overflows the
// stack.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A designer binding: call operation `method` of the `component` on `target`.
struct EventBinding {
  Ref<GameObject> target;
  std::string component;  // type name, as in scene files
  std::string method;     // operation name, as listed by the component's visit()
  EventArg arg{};         // fixed argument from the file; None: the list's value, if any
};

// The operations of one name on a component, by parameter kind (index: EventArg::Kind).
struct MethodSet {
  std::function<void()> none;
  std::function<void(const EventArg&)> typed[4];
  bool any() const { return none || typed[1] || typed[2] || typed[3]; }
  // True when a binding with fixed argument `fixed` can call one of them for some invoke.
  bool accepts(const EventArg& fixed) const;
};

class EventList {
 public:
  using Token = uint32_t;

  // Adds a run-time handler. With an owner, the handler is skipped once the owner is gone.
  Token add(std::function<void()> fn, Component* owner = nullptr);
  // Removes a run-time handler; unknown or already removed tokens are ignored.
  void remove(Token token);
  void removeAllRuntime();
  void invoke() { invoke(EventArg{}); }
  // Invokes with a value for bindings whose operation takes one (see Values above).
  void invoke(const EventArg& value);

  // Nested invokes of one list beyond this depth are refused (see the header comment).
  static constexpr int kMaxNestedInvokes = 32;

  void addBinding(EventBinding b) { bindings_.push_back(Bound{std::move(b), {}, {}}); }
  std::vector<EventBinding> bindings() const;
  void clearBindings() { bindings_.clear(); }
  size_t runtimeCount() const;
  size_t bindingCount() const { return bindings_.size(); }

  // Finds the operation `method` of a component by reflection; an empty function if none.
  static std::function<void()> findMethod(Component& c, const std::string& method);
  // Every operation of that name, argument-less and typed.
  static MethodSet findMethods(Component& c, const std::string& method);
  // The call a binding with fixed argument `fixed` makes when the list carries `value`; empty
  // when none of the set fits.
  static std::function<void()> choose(const MethodSet& set, const EventArg& fixed, const EventArg& value);

 private:
  // Functions are held through shared pointers: an invoke keeps the one it calls alive by
  // copying the pointer (no allocation), as the call may change or free the list's vectors.
  struct Handler {
    std::shared_ptr<const std::function<void()>> fn;
    Ref<Component> owner;
    bool hasOwner = false;
    Token token = 0;
    bool removed = false;
  };
  struct Bound {
    EventBinding binding;
    Ref<Component> resolvedOn;
    std::shared_ptr<const MethodSet> methods;  // null until resolved
  };
  bool resolve(Bound& b);
  // Calls what choose() would return, without building it; false when nothing fits.
  static bool callChosen(const MethodSet& set, const EventArg& fixed, const EventArg& value);
  void reportTooDeep();

  // One per invoke in progress (nested invokes chain outwards); the list's destructor flags
  // them all so the invokes stop touching freed members. Never copied with the list.
  struct InvokeFrame {
    bool listDestroyed = false;
    InvokeFrame* outer = nullptr;
  };
  struct InvokeChain {
    InvokeChain() = default;
    InvokeChain(const InvokeChain&) {}
    InvokeChain& operator=(const InvokeChain&) { return *this; }
    ~InvokeChain() {
      for (InvokeFrame* f = head; f; f = f->outer) f->listDestroyed = true;
    }
    InvokeFrame* head = nullptr;
  };

  InvokeChain chain_;
  std::vector<Bound> bindings_;
  std::vector<Handler> handlers_;
  Token nextToken_ = 1;
  int invoking_ = 0;
  bool needsCompact_ = false;
  bool tooDeepReported_ = false;  // this runaway chain has logged its error
};

}  // namespace engine
