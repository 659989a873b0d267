#include "engine/scene/Object.h"

namespace engine {

std::vector<ObjectSlots::Slot>& ObjectSlots::table() {
  static std::vector<Slot> slots(1);  // slot 0 is the null handle
  return slots;
}

uint32_t& ObjectSlots::freeHead() {
  static uint32_t head = 0;
  return head;
}

void ObjectSlots::acquire(Object* o, uint32_t& slot, uint32_t& generation) {
  std::vector<Slot>& t = table();
  uint32_t& head = freeHead();
  if (head != 0) {
    slot = head;
    head = t[slot].nextFree;
  } else {
    slot = static_cast<uint32_t>(t.size());
    t.push_back(Slot{});
  }
  t[slot].object = o;
  t[slot].nextFree = 0;
  generation = t[slot].generation;
}

void ObjectSlots::release(uint32_t slot) {
  std::vector<Slot>& t = table();
  t[slot].object = nullptr;
  ++t[slot].generation;
  if (t[slot].generation == 0) t[slot].generation = 1;  // 0 never matches a live object
  t[slot].nextFree = freeHead();
  freeHead() = slot;
}

Object::Object() { ObjectSlots::acquire(this, slot_, generation_); }
Object::~Object() { ObjectSlots::release(slot_); }

}  // namespace engine
