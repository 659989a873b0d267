#pragma once
// SpawnSystemNPC: the character menu. Choosing a character (StartSpawnObjectByID, next, prev:
// designer-wired buttons) spawns an inert preview copy of it; every physics step the preview
// sits where the right controller points (a ray of kRayLength along its forward axis, on
// layerMask, lifted kLift along world up), is destroyed when the ray hits nothing and comes back
// on the next hit. The A button cancels (the preview goes); a trigger brings it to life there:
// its ZovActiveRagdollPhysics is enabled and the menu forgets it.
//
// States: idle (selected false) -> placing (selected, preview shown or not by the ray) -> idle
// by release (character kept and enabled) or cancel (preview destroyed). Cancel is checked
// before release, so A and a trigger in the same step leave nothing.
//
// What the preview is: a copy whose ZovActiveRagdollPhysics is held disabled (character
// templates build theirs enabled at creation), whose bodies are held at rest while it is moved
// (a body teleported every step keeps its velocity, so the preview would otherwise be released
// with the fall speed it gathered while placed), and which leaves the simulation at once when
// the ray loses it (hidden, then destroyed at the end of the frame).
//
// A trigger that is already held when a placement starts (the trigger that clicked the menu
// button with a ray) does not release until it has been let go and pulled again.
#include "engine/render/MaterialAsset.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "interaction/HandSides.h"

#include <array>
#include <vector>

namespace engine {
class Rigidbody;
}
class VRInput;

class SpawnSystemNPC final : public engine::Component {
  ZOV_COMPONENT(SpawnSystemNPC)
 public:
  static constexpr float kRayLength = 3.0f;  // m, the placement ray
  static constexpr float kLift = 0.2f;       // m above the hit point (world up)
  // The default placement mask: everything but rays' ignore layer, the player's body and hands
  // and the character layers (a preview must never be hit by its own ray).
  static const int kDefaultLayerMask;

  // ID -1 spawns the current choice again; any other valid ID becomes the choice. The preview
  // shown is replaced by a copy of npcs[selectedID] at the template's own pose; the menu shows
  // its icon and name. An ID outside the list (or -1 before any choice) does nothing.
  void StartSpawnObjectByID(int ID);
  // selectedID + 1, wrapping to 0 past the last entry; then StartSpawnObjectByID.
  void next();
  // selectedID - 1, wrapping to the last entry below 0; then StartSpawnObjectByID.
  void prev();
  // Does nothing (kept for the menu's buttons).
  void ResetSelection() {}

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // --- settings, in declaration order ---
  std::vector<engine::Ref<engine::GameObject>> npcs;  // character templates, by ID from 0
  float yOffset = 0.2f;        // not used by the placement (which lifts kLift)
  float forwardOffset = 0.2f;  // not used
  engine::Ref<engine::MaterialAsset> questionMark;  // icon of items without one
  engine::Ref<engine::UIImage> iconImage;           // the menu's icon
  engine::Ref<engine::Text> utilityName;            // the menu's name label
  int layerMask = kDefaultLayerMask;                // what the placement ray may hit

  // --- run-time state ---
  bool selected = false;             // a preview is being placed
  engine::Ref<VRInput> vrInput;      // on the object tagged "Player"
  int selectedID = -1;               // index into npcs of the current choice; -1: none yet
  engine::Ref<engine::Transform> rightHand, leftHand;  // "RightHand" / "LeftHand" targets
  engine::Ref<engine::Transform> pointer;        // where the placement ray starts (rightHand)
  engine::Ref<engine::Transform> spawnedObject;  // the preview being placed
  // Per hand (HandSide): its trigger has been held since before the placement started.
  std::array<bool, 2> triggerHeld{};

 private:
  engine::GameObject* spawnPreview();
  void removePreview();
  void holdPreviewStill();
  void release();
  void lookUpRig();

  std::vector<engine::Rigidbody*> bodies_;  // scratch for holdPreviewStill
};
