/*
 * Binds event lists to component operations by name and runs them. findMethods passes a
 * MethodFinder through a component's visit() to gather the operations of one name; resolve caches
 * that set in the binding, and invoke picks the fitting one through callChosen before going on to
 * the run-time handlers. Called code may change or destroy the list, so invoking_ makes removals
 * wait and a chain of stack frames tells running invokes that the list is gone.
 */
#include "engine/runtime/EventList.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"

#include <algorithm>

namespace engine {

namespace {
// Collects one named operation from a component's visit().
class MethodFinder final : public FieldVisitor {
 public:
  // Keeps a reference to the name, so the string must outlive the finder.
  explicit MethodFinder(const std::string& name) : name_(name) {}
  MethodSet found;

  void field(const char*, bool&) override {}
  void field(const char*, int&) override {}
  void field(const char*, float&) override {}
  void field(const char*, double&) override {}
  void field(const char*, std::string&) override {}
  void field(const char*, Vec2&) override {}
  void field(const char*, Vec3&) override {}
  void field(const char*, Quat&) override {}
  void field(const char*, Color&) override {}
  void field(const char*, EventList&) override {}
  void refField(const char*, RefField&) override {}
  void listField(const char*, ListField&) override {}
  void enumField(const char*, EnumField&) override {}
  void beginStruct(const char*) override {}
  void endStruct() override {}
  bool wantsMethods() const override { return true; }
  void method(const char* name, const std::function<void()>& call) override {
    // The first operation reported under the name wins; later duplicates are ignored.
    if (!found.none && name_ == name) found.none = call;
  }
  void typedMethod(const char* name, EventArg::Kind param, const std::function<void(const EventArg&)>& call) override {
    const auto k = static_cast<size_t>(param);
    // Index 0 is the argument-less kind, held in none, so only 1 to 3 are stored; the bound also
    // keeps k inside typed[4].
    if (k > 0 && k < 4 && !found.typed[k] && name_ == name) found.typed[k] = call;
  }

 private:
  const std::string& name_;
};
}  // namespace

std::function<void()> EventList::findMethod(Component& c, const std::string& method) {
  return findMethods(c, method).none;
}

MethodSet EventList::findMethods(Component& c, const std::string& method) {
  MethodFinder f(method);
  c.visit(f);
  return f.found;
}

bool MethodSet::accepts(const EventArg& fixed) const {
  using K = EventArg::Kind;
  // Without a fixed argument the invoke's value decides, so one operation of either sort is
  // enough.
  if (fixed.kind == K::None) return any();
  if (typed[static_cast<size_t>(fixed.kind)]) return true;
  return fixed.kind == K::Int && typed[static_cast<size_t>(K::Float)];
}

// The returned closure holds its own copies of function and argument, so it may outlive the set. A
// fixed argument never falls back to the argument-less operation, while a carried value does. For
// example, fixed Int 3 with only a Float operation calls it with 3.0f, but a carried Int 3 is not
// converted and gets set.none.
std::function<void()> EventList::choose(const MethodSet& set, const EventArg& fixed, const EventArg& value) {
  using K = EventArg::Kind;
  auto with = [](const std::function<void(const EventArg&)>& fn, EventArg a) -> std::function<void()> {
    return [fn, a] { fn(a); };
  };
  if (fixed.kind != K::None) {
    if (const auto& fn = set.typed[static_cast<size_t>(fixed.kind)]) return with(fn, fixed);
    if (fixed.kind == K::Int && set.typed[static_cast<size_t>(K::Float)])
      return with(set.typed[static_cast<size_t>(K::Float)], EventArg::of(static_cast<float>(fixed.i)));
    return {};
  }
  if (value.kind != K::None)
    if (const auto& fn = set.typed[static_cast<size_t>(value.kind)]) return with(fn, value);
  return set.none;
}

// Must follow the same selection order as choose. It is static and uses nothing of the list,
// because the called function may destroy it; the caller keeps the set alive.
bool EventList::callChosen(const MethodSet& set, const EventArg& fixed, const EventArg& value) {
  using K = EventArg::Kind;
  if (fixed.kind != K::None) {
    if (const auto& fn = set.typed[static_cast<size_t>(fixed.kind)]) {
      fn(fixed);
      return true;
    }
    if (fixed.kind == K::Int && set.typed[static_cast<size_t>(K::Float)]) {
      set.typed[static_cast<size_t>(K::Float)](EventArg::of(static_cast<float>(fixed.i)));
      return true;
    }
    return false;
  }
  if (value.kind != K::None)
    if (const auto& fn = set.typed[static_cast<size_t>(value.kind)]) {
      fn(value);
      return true;
    }
  if (!set.none) return false;
  set.none();
  return true;
}

EventList::Token EventList::add(std::function<void()> fn, Component* owner) {
  Handler h;
  h.fn = std::make_shared<const std::function<void()>>(std::move(fn));
  h.owner = owner;
  // Remembered separately, because a null owner alone could mean either no owner or one that has
  // been destroyed.
  h.hasOwner = owner != nullptr;
  h.token = nextToken_++;
  handlers_.push_back(std::move(h));
  return handlers_.back().token;
}

void EventList::remove(Token token) {
  for (size_t i = 0; i < handlers_.size(); ++i) {
    if (handlers_[i].token != token || handlers_[i].removed) continue;
    // Erasing now would shift the handlers under a running loop: if handler 0 removed itself,
    // handler 1 would move to index 0 and be passed over. Marking keeps the indices steady until
    // the outermost invoke ends.
    if (invoking_) {
      handlers_[i].removed = true;
      needsCompact_ = true;
    } else {
      handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return;
  }
}

void EventList::removeAllRuntime() {
  if (invoking_) {
    for (Handler& h : handlers_) h.removed = true;
    needsCompact_ = true;
  } else {
    handlers_.clear();
  }
}

size_t EventList::runtimeCount() const {
  // Entries marked during an invoke are still stored, so the vector's size would count too many.
  return static_cast<size_t>(std::count_if(handlers_.begin(), handlers_.end(), [](const Handler& h) { return !h.removed; }));
}

std::vector<EventBinding> EventList::bindings() const {
  std::vector<EventBinding> out;
  for (const Bound& b : bindings_) out.push_back(b.binding);
  return out;
}

bool EventList::resolve(Bound& b) {
  // The cached set stays valid while its component lives; once that is gone, the search runs
  // again. A failed search is not cached, so a component added later can still be found.
  if (b.resolvedOn && b.methods) return true;
  b.methods = nullptr;
  GameObject* g = b.binding.target.get();
  if (!g) return false;
  for (const auto& c : g->components()) {
    if (b.binding.component != c->typeName()) continue;
    MethodSet found = findMethods(*c, b.binding.method);
    // A component of the right type without the operation is passed over, and a later one of that
    // type may match.
    if (found.any()) {
      b.methods = std::make_shared<const MethodSet>(std::move(found));
      b.resolvedOn = c.get();
      return true;
    }
  }
  return false;
}

void EventList::reportTooDeep() {
  // The log belongs to a world; the list knows one only through what it calls.
  World* world = nullptr;
  std::string what;
  for (const Bound& b : bindings_)
    if (GameObject* g = b.binding.target.get()) {
      world = &g->world();
      what = g->name() + "." + b.binding.component + "." + b.binding.method;
      break;
    }
  if (!world)
    for (const Handler& h : handlers_)
      if (h.hasOwner && h.owner) {
        world = &h.owner->world();
        what = h.owner->gameObject().name() + "." + h.owner->typeName() + " (run-time handler)";
        break;
      }
  // With no live target or owner there is no world to log to, and the refusal stays silent.
  if (world) world->log().error("Event list nested too deep: " + what);
}

void EventList::invoke(const EventArg& value) {
  // The count is taken before this invoke adds itself, so 32 nested invokes run and the next is
  // refused.
  if (invoking_ >= kMaxNestedInvokes) {
    // Report once per runaway chain: the innermost refused invoke logs, the ones the outer
    // frames would refuse next are the same loop.
    if (!tooDeepReported_) {
      tooDeepReported_ = true;
      reportTooDeep();
    }
    return;
  }
  ++invoking_;
  // The frame lives on this call's stack, so its flag can still be read after the list's memory is
  // freed.
  InvokeFrame frame{false, chain_.head};
  chain_.head = &frame;
  // Index loops with counts fixed at entry: additions during the invoke wait for the next one.
  const size_t nb = bindings_.size();
  // The live size is checked too, since a call may clear the bindings; elements are indexed afresh
  // because the vector may have moved.
  for (size_t i = 0; i < nb && i < bindings_.size(); ++i) {
    if (!resolve(bindings_[i])) continue;
    // Copies of the pointer and the argument: the list may change inside the call.
    const std::shared_ptr<const MethodSet> methods = bindings_[i].methods;
    const EventArg fixed = bindings_[i].binding.arg;
    if (!callChosen(*methods, fixed, value)) continue;
    if (frame.listDestroyed) return;  // this list is gone: touch nothing
  }
  const size_t nh = handlers_.size();
  for (size_t i = 0; i < nh && i < handlers_.size(); ++i) {
    if (handlers_[i].removed) continue;
    if (handlers_[i].hasOwner && !handlers_[i].owner) continue;
    // This copy keeps the function alive while it runs, even if the handler adds others and the
    // vector reallocates, or the list is freed.
    const std::shared_ptr<const std::function<void()>> fn = handlers_[i].fn;
    (*fn)();
    if (frame.listDestroyed) return;
  }
  chain_.head = frame.outer;
  // Only the outermost invoke rearms the report, so one runaway chain logs once.
  if (--invoking_ == 0) tooDeepReported_ = false;
  // Compacting waits for the outermost invoke, as the outer loops still hold indices into
  // handlers_.
  if (invoking_ == 0 && needsCompact_) {
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](const Handler& h) { return h.removed; }),
                    handlers_.end());
    needsCompact_ = false;
  }
}

}  // namespace engine
