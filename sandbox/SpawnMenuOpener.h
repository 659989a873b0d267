#pragma once
// SpawnMenuOpener: opens the sandbox's spawn menus from the rig. A click of the right
// thumbstick (VRInput.thumbstickPressedR, which nothing else in the rig acts on) toggles them,
// once per press. On opening, this object goes `distance` m before the head (along its forward
// flattened onto the floor) and `height` m above it, turned to face the head, and shows the
// page of the last choice. ShowPage (the tab buttons) picks the page: one of `pages` is active,
// the others are not; closed, none is.
//
// Pages are the menus' canvases, not the menu components: a menu keeps running while closed,
// so an item hovering or a character being placed is still handed over or released.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <vector>

class VRInput;

class SpawnMenuOpener final : public engine::Component {
  ZOV_COMPONENT(SpawnMenuOpener)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  void Open();    // place before the head and show the current page
  void Close();   // hide every page
  void Toggle();  // Open when closed, else Close
  // Shows page `index` (out of range: nothing changes); opens the menus when closed.
  void ShowPage(int index);

  // --- settings ---
  std::vector<engine::Ref<engine::GameObject>> pages;  // one canvas per menu
  int page = 0;            // the page shown on opening
  bool open = false;       // open at the start (then: whether open now)
  float distance = 1.6f;   // m before the head, along its forward flattened onto the floor
  float height = -0.3f;    // m above the head

  // --- run-time state ---
  engine::Ref<VRInput> vrInput;         // on the object tagged "Player"
  engine::Ref<engine::Transform> Headset;  // "MainCamera"
  bool buttonWasPressed = false;        // the thumbstick click in the previous step

 private:
  void showPages();
};
