#pragma once
// Ref<T>: a weak, generation-checked handle to a GameObject or Component.
// It tests false once its target has been freed (at the end of the frame for a deferred
// destroy, at once for an immediate one); until then it still resolves. 8 bytes, copyable.
#include "engine/scene/Object.h"

#include <cstddef>
#include <type_traits>

namespace engine {

class FieldVisitor;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {
    if (p) {
      slot_ = p->slot();
      generation_ = p->generation();
    }
  }
  Ref(T& p) : Ref(&p) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return static_cast<T*>(ObjectSlots::resolve(slot_, generation_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Same target (or both null/stale-to-the-same-slot).
  bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { slot_ = generation_ = 0; }

  uint32_t rawSlot() const { return slot_; }
  uint32_t rawGeneration() const { return generation_; }

 private:
  friend class FieldVisitor;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace engine
