#pragma once
// NPCBehaviour: what a brain does with the player and when its character counts as fallen.
#include "engine/scene/FieldVisitor.h"

struct NPCBehaviour {
  void visit(engine::FieldVisitor& v) {
    v.field("targetPlayer", targetPlayer);
    v.field("attack", attack);
    v.field("maxAngle", maxAngle);
    v.field("attackRadius", attackRadius);
    v.field("minDistance", minDistance);
  }

  bool targetPlayer = false;  // walk towards the player
  bool attack = false;        // attack the player when close
  float maxAngle = 35;        // degrees of main-body tilt beyond which the character dies
  float attackRadius = 5;     // m: distance to the player below which the brain attacks
  float minDistance = 2.5f;   // m: distance to a visible target at which walking stops
};
