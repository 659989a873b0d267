#pragma once
// Base of everything a Ref<T> can point at (GameObjects and Components).
// Each live Object owns one slot of a process-wide slot table; the slot's generation changes
// when the object is freed, so stale handles resolve to null instead of dangling.
#include <cstdint>
#include <vector>

namespace engine {

class Object;

// The slot table behind Ref<T>. Single-threaded like the rest of the host.
class ObjectSlots {
 public:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
  };
  // Inline: every Ref dereference that misses its cache comes through here.
  static Object* resolve(uint32_t slot, uint32_t generation) {
    if (slot == 0 || slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    return s.generation == generation ? s.object : nullptr;
  }
  // Counts every acquire and release: while it stands still, every resolve gives what it gave
  // before (a handle may keep its last answer). 64 bits: it never wraps.
  static uint64_t changes() { return changes_; }

 private:
  friend class Object;
  static void acquire(Object* o, uint32_t& slot, uint32_t& generation);
  static void release(uint32_t slot);
  // Constant-initialised (empty until the first object), so no static-order hazard; slot 0 is
  // the null handle and is pushed by the first acquire.
  static inline std::vector<Slot> slots_;
  static inline uint32_t freeHead_ = 0;
  static inline uint64_t changes_ = 1;
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  // Unique within the scene, from 1 upwards; 0 and -1 stay free as sentinels.
  int instanceId() const { return instanceId_; }
  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }

 protected:
  Object();

 private:
  friend class Scene;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  int instanceId_ = 0;
};

}  // namespace engine
