#pragma once
// Private to engine/physics: the records of contact-pair tracking (ContactPairs.cpp) and the
// events it queues for delivery (EventDelivery.cpp).
#include "engine/math/Vec3.h"
#include "engine/scene/Ref.h"

#include <cstdint>
#include <vector>

namespace engine {
class Collider;
}

namespace engine::physics_detail {

// Open-addressing map from pair key to slot (linear probing, backward-shift deletion): no
// allocation once its capacity is reached.
class PairMap {
 public:
  int find(uint64_t key) const {
    if (keys_.empty()) return -1;
    for (size_t i = hash(key);; i = (i + 1) & mask_) {
      if (keys_[i] == key) return vals_[i];
      if (keys_[i] == 0) return -1;
    }
  }
  void insert(uint64_t key, int val) {
    if ((size_ + 1) * 2 > keys_.size()) grow();
    size_t i = hash(key);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
    if (keys_[i] == 0) ++size_;
    keys_[i] = key;
    vals_[i] = val;
  }
  void erase(uint64_t key) {
    if (keys_.empty()) return;
    size_t i = hash(key);
    while (keys_[i] != key) {
      if (keys_[i] == 0) return;
      i = (i + 1) & mask_;
    }
    --size_;
    for (size_t j = (i + 1) & mask_; keys_[j] != 0; j = (j + 1) & mask_) {
      const size_t home = hash(keys_[j]);
      // Move j back into the hole at i when its home slot is not in (i, j].
      if (((j - home) & mask_) >= ((j - i) & mask_)) {
        keys_[i] = keys_[j];
        vals_[i] = vals_[j];
        i = j;
      }
    }
    keys_[i] = 0;
  }

 private:
  size_t hash(uint64_t k) const { return static_cast<size_t>((k * 0x9e3779b97f4a7c15ull) >> 20) & mask_; }
  void grow() {
    std::vector<uint64_t> oldK;
    std::vector<int> oldV;
    oldK.swap(keys_);
    oldV.swap(vals_);
    const size_t n = oldK.empty() ? 1024 : oldK.size() * 2;
    keys_.assign(n, 0);
    vals_.assign(n, -1);
    mask_ = n - 1;
    size_ = 0;
    for (size_t i = 0; i < oldK.size(); ++i)
      if (oldK[i]) insert(oldK[i], oldV[i]);
  }
  std::vector<uint64_t> keys_;  // 0 = empty (instance ids start at 1, so no real key is 0)
  std::vector<int> vals_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

struct PairRecord {
  uint64_t key = 0;        // (lower instance id << 32) | higher
  Ref<Collider> a, b;      // a has the lower instance id
  Collider* ra = nullptr;  // raw, valid while the record lives (records die with colliders)
  Collider* rb = nullptr;
  uint32_t step = 0;       // last step the pair touched
  bool trigger = false;
  bool begun = false;
  bool live = false;
  bool awake = false;
  int pointStart = 0, pointCount = 0;
  Vec3 impulseA{};         // impulse on a's side
};

struct PendingEvent {
  enum Type : uint8_t { ContactBegin, ContactStay, ContactEnd, TriggerEnter, TriggerStay, TriggerExit } type;
  Ref<Collider> a, b;
  Vec3 impulseA{};
  Vec3 relVelA{};
  int pointStart = 0, pointCount = 0;
};

}  // namespace engine::physics_detail
