#pragma once
// MenuPosition: keeps a world-space menu hovering before the player's head and scales its
// content open or shut. The menu button (left controller) toggles it on a fresh press; holding
// the button gives one toggle until it is released. While the head stands in a menu trigger
// zone (PlayerStatus::inMenuTriggerZone, set by TeleportTrigger) a side menu is shut and the
// button is ignored; the main (hub) menu is never toggled by the button.
//
// First update: finds the head ("MainCamera"), the VRInput and PlayerStatus of "Player" and
// the game data; unless dontMove, puts the menu ForwardOffset m before the head.
// Each physics step:
//   1. unless dontMove: hover point = head + (head forward, normalised) x ForwardOffset in x and
//      z, at the rig's floor + UpOffset in y. Farther than Limit: the menu moves by
//      distance x step x Speed (10% of the distance per second by default); farther than
//      resetLimit it jumps onto the hover point. It turns to look away from the head, so its
//      face (a Canvas is read from its -z side) looks at the player;
//   2. the menu button and trigger zone rules above;
//   3. scale ramps by openSpeed per second towards 1 (open) or 0 (shut); scaler's local scale
//      is (scale, scale, scale) and its object is active only while scale > 0.
// The rig's floor is the head's grandparent (XR origin above a camera offset); a head hanging
// straight under the rig root, as in this game's rig, takes its parent.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class GameData;
class PlayerStatus;
class VRInput;

class MenuPosition final : public engine::Component {
  ZOV_COMPONENT(MenuPosition)
 public:
  // menuOpen = o (designer-wired buttons).
  void OpenMenu(bool o) { menuOpen = o; }
  // menuOpen = false (designer-wired buttons).
  void ExitMenu() { menuOpen = false; }

  // The point the menu hovers at for the current head pose (world, m).
  engine::Vec3 hoverPoint() const;

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // --- designer-set ---
  engine::Ref<engine::Transform> scaler;  // the menu's content, scaled 0..1
  bool dontMove = false;     // stays where it was placed
  bool mainMenu = false;     // the main (hub) menu: the menu button does not toggle it
  float openSpeed = 1;       // 1/s, opening and closing rate of the scale
  bool menuOpen = false;     // requested state
  float Limit = 0.5f;        // m, starts following beyond this distance from the hover point
  float resetLimit = 2;      // m, jumps to the hover point beyond this distance
  float Speed = 0.1f;        // 1/s, following rate
  float ForwardOffset = 2;   // m, distance before the head
  float UpOffset = 1;        // m, height above the rig's floor

  // --- found at first update / run-time state ---
  engine::Ref<engine::Transform> HeadSet;  // the object tagged "MainCamera"
  engine::Ref<VRInput> vrInput;            // on "Player"
  bool inputBlocked = false;  // the menu button was handled and has not been released
  float scale = 0;            // current open fraction 0..1
  engine::Ref<GameData> gameData;
  engine::Ref<PlayerStatus> playerStatus;  // on "Player"

 private:
  void follow(float dt);
  void openAndClose(float dt);
};
