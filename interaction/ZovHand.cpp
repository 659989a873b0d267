/*
 * Hands the per-hand record's members to a field visitor, each under its own member name.
 */
#include "interaction/ZovHand.h"

#include "interaction/ZovInteractor.h"

// A member added to the struct stays hidden from visitors until it gets a line here.
void ZovHand::visit(engine::FieldVisitor& v) {
  v.field("left", left);
  v.field("handHover", handHover);
  v.field("grabbed", grabbed);
  v.field("zovInteractor", zovInteractor);
  v.field("actualHand", actualHand);
  v.field("physicalHand", physicalHand);
  v.field("animationAttach", animationAttach);
  v.field("trackerAttach", trackerAttach);
  v.field("activeIKZone", activeIKZone);
  v.field("pt", pt);
}
