#pragma once
// NPCStatus: the life of one character, owned by its brain.
#include "engine/scene/FieldVisitor.h"

struct NPCStatus {
  void visit(engine::FieldVisitor& v) {
    v.field("alive", alive);
    v.field("isAttacking", isAttacking);
    v.field("health", health);
  }

  bool alive = true;         // false from death on, never true again
  bool isAttacking = false;  // set by brains that attack in melee
  float health = 100;        // death when it is 0 or below at the brain's frame
};
