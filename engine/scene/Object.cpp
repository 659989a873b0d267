/*
 * Gives each Object a table slot for its lifetime and recycles freed slots, last freed first,
 * through a list linked inside the table.
 */
#include "engine/scene/Object.h"

namespace engine {

void ObjectSlots::acquire(Object* o, uint32_t& slot, uint32_t& generation) {
  ++changes_;
  std::vector<Slot>& t = slots_;
  if (t.empty()) t.push_back(Slot{});  // slot 0: the null handle
  uint32_t& head = freeHead_;
  if (head != 0) {
    slot = head;
    head = t[slot].nextFree;
  } else {
    slot = static_cast<uint32_t>(t.size());
    t.push_back(Slot{});
  }
  t[slot].object = o;
  t[slot].nextFree = 0;
  // A slot first freed at generation 1 is reused at 2, so handles to its old object miss.
  generation = t[slot].generation;
}

void ObjectSlots::release(uint32_t slot) {
  ++changes_;
  std::vector<Slot>& t = slots_;
  t[slot].object = nullptr;
  ++t[slot].generation;
  if (t[slot].generation == 0) t[slot].generation = 1;  // 0 never matches a live object
  t[slot].nextFree = freeHead_;
  freeHead_ = slot;
}

Object::Object() { ObjectSlots::acquire(this, slot_, generation_); }
// Runs after derived destructors, so handles still resolve during those.
Object::~Object() { ObjectSlots::release(slot_); }

}  // namespace engine
