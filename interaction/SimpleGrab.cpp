/*
 * Trigger callbacks keep one record per hand, and the frame update picks from these records the
 * controller to follow. Enter and exit change only the records and the last-entered side; the grip
 * is read from VRInput in the update, so a hand may press before or after it enters. Nothing is
 * carried over between updates except those records, so losing hover, grip or input ends the
 * selection in the next update.
 */
#include "interaction/SimpleGrab.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/HandSides.h"
#include "player/VRInput.h"

namespace {

constexpr const char* kControllerTags[2] = {"LeftHand", "RightHand"};

// Tests only the collider's own object; the result doubles as the index into sides, and -1 means
// not a controller.
int controllerSide(const engine::Collider& c) {
  for (int s = 0; s < 2; ++s)
    if (c.gameObject().compareTag(kControllerTags[s])) return s;
  return -1;
}

}  // namespace

void SimpleGrab::visit(engine::FieldVisitor& v) {
  v.state("Selected", Selected);
  v.state("HoverL", HoverL);
  v.state("HoverR", HoverR);
  v.state("FollowObject", FollowObject);
  v.state("vrInput", vrInput);
  v.state("rig", rig);
}

void SimpleGrab::onFirstUpdate() {
  engine::Scene& s = scene();
  if (engine::GameObject* data = s.findWithTag("PlayerData")) vrInput = data->getComponent<VRInput>();
  if (engine::GameObject* player = s.findWithTag("Player")) rig = &player->transform();
}

void SimpleGrab::onTriggerEnter(engine::Collider& other) {
  const int side = controllerSide(other);
  if (side < 0) return;
  sides[side].hover = true;
  sides[side].controller = &other.gameObject().transform();
  lastEntered_ = side;
}

void SimpleGrab::onTriggerExit(engine::Collider& other) {
  const int side = controllerSide(other);
  if (side < 0) return;
  sides[side].hover = false;
  sides[side].controller.reset();
  // If left (0) entered before right (1) and right leaves, the value goes from 1 back to 0; once
  // left leaves too, it is -1.
  if (lastEntered_ == side) lastEntered_ = sides[1 - side].hover ? 1 - side : -1;
}

void SimpleGrab::onUpdate() {
  const VRInput* input = vrInput.get();
  int follow = -1;
  if (input) {
    for (HandSide s : kHandSides) {
      const int i = sideIndex(s);
      const bool grips = sides[i].hover && sides[i].controller && bySide(s, input->GrabPressedL, input->GrabPressedR);
      // The first gripping hand is taken, and a later one replaces it only if it entered last:
      // with both gripping and lastEntered_ 0, right does not displace left.
      if (grips && (follow < 0 || i == lastEntered_)) follow = i;
    }
  }
  if (follow < 0) {
    Selected = false;
    FollowObject.reset();
    return;
  }
  FollowObject = sides[follow].controller;
  transform().setPosition(FollowObject->position());
  Selected = true;
}
