#pragma once
// Ref<T>: a weak, generation-checked handle to a GameObject or Component.
// It tests false once its target has been freed (at the end of the frame for a deferred
// destroy, at once for an immediate one); until then it still resolves. Copyable; 24 bytes
// (the handle and its cached answer).
#include "engine/scene/Object.h"

#include <cstddef>
#include <type_traits>

namespace engine {

class FieldVisitor;

// The untyped part of every Ref: the target's slot and generation, and the last resolve with the
// slot table's change count at that time. The slot table changes only when an object is made
// or freed, so in a step where nothing is, each handle reads its own cache instead of the
// table (a tracker resolves its body and target every step).
class RefBase {
 public:
  Object* resolve() const {
    const uint64_t now = ObjectSlots::changes();
    if (cachedAt_ != now) {
      cached_ = ObjectSlots::resolve(slot_, generation_);
      cachedAt_ = now;
    }
    return cached_;
  }
  void assign(Object* o) {
    slot_ = o ? o->slot() : 0;
    generation_ = o ? o->generation() : 0;
    cached_ = o;
    cachedAt_ = ObjectSlots::changes();
  }

 protected:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  mutable Object* cached_ = nullptr;
  mutable uint64_t cachedAt_ = 0;  // 0: never resolved (the count starts above it)
};

template <class T>
class Ref : private RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { assign(p); }
  Ref(T& p) : Ref(&p) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return static_cast<T*>(resolve()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Same target (or both null/stale-to-the-same-slot).
  bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { assign(nullptr); }

  uint32_t rawSlot() const { return slot_; }
  uint32_t rawGeneration() const { return generation_; }

 private:
  friend class FieldVisitor;
};

}  // namespace engine
