/*
 * Places the spawn menus before the head and switches their pages on and off. Open, Close and a
 * valid ShowPage change `open` or `page` and end in showPages, which derives each page's active
 * state from those two fields. onFirstUpdate finds the rig before it applies the initial state,
 * since Open needs Headset for the placement.
 */
#include "sandbox/SpawnMenuOpener.h"

#include "engine/math/Quat.h"
#include "engine/scene/Scene.h"
#include "player/VRInput.h"

using namespace engine;

void SpawnMenuOpener::visit(FieldVisitor& v) {
  v.field("pages", pages);
  v.field("page", page);
  v.field("open", open);
  v.field("distance", distance);
  v.field("height", height);
  v.state("vrInput", vrInput);
  v.state("Headset", Headset);
  v.state("buttonWasPressed", buttonWasPressed);
  v.method("Open", this, &SpawnMenuOpener::Open);
  v.method("Close", this, &SpawnMenuOpener::Close);
  v.method("Toggle", this, &SpawnMenuOpener::Toggle);
  v.method("ShowPage", this, &SpawnMenuOpener::ShowPage);
}

void SpawnMenuOpener::onFirstUpdate() {
  if (GameObject* player = scene().findWithTag("Player")) vrInput = player->getComponent<VRInput>();
  if (GameObject* head = scene().findWithTag("MainCamera")) Headset = &head->transform();
  if (open)
    Open();
  else
    showPages();
}

void SpawnMenuOpener::showPages() {
  for (size_t i = 0; i < pages.size(); ++i)
    if (GameObject* g = pages[i].get()) g->setActive(open && static_cast<int>(i) == page);
}

void SpawnMenuOpener::Open() {
  open = true;
  if (const Transform* head = Headset.get()) {
    Vec3 flat = head->forward();
    flat.y = 0;
    // Looking straight up or down leaves almost no horizontal part to normalise, so world forward
    // is used instead.
    flat = flat.magnitude() > 1e-4f ? flat.normalized() : Vec3::forward();
    // Canvases are read from their -z side: facing away from the head faces the head.
    transform().setPositionAndRotation(head->position() + flat * distance + Vec3{0, height, 0},
                                       Quat::lookRotation(flat));
  }
  showPages();
}

void SpawnMenuOpener::Close() {
  open = false;
  showPages();
}

void SpawnMenuOpener::Toggle() {
  if (open)
    Close();
  else
    Open();
}

void SpawnMenuOpener::ShowPage(int index) {
  if (index < 0 || index >= static_cast<int>(pages.size())) return;
  page = index;
  // Open ends in showPages itself, so the new page is shown on either path.
  if (!open)
    Open();
  else
    showPages();
}

void SpawnMenuOpener::onPhysicsStep() {
  const VRInput* in = vrInput.get();
  const bool pressed = in && in->thumbstickPressedR;
  // Acts only on the step where the click goes down; a missing VRInput counts as not pressed.
  if (pressed && !buttonWasPressed) Toggle();
  buttonWasPressed = pressed;
}
