#pragma once
// SettingsMenu: the player's height, turning mode and turning speed, written through to the
// player components and the save records.
//
// First update: finds the game data, the PlayerController of "Player" and the VRRig of
// "PlayerModel"; fills the controls at once when the settings are published, and refills them
// on every DataLoaded (the handler is removed on destroy). Filling sets the height text
// ("1.8m": the height with at most seven significant digits, then "m") and the snap toggle and
// speed slider without raising their change events, so filling never saves.
//
// SetRotationMode and SetRotationSpeed apply the value to the PlayerController, store it in
// the player settings and save them. SetPlayerHeight steps the height by 0.05 m within
// 1.55..1.9 m, applies it to the body rig and stores it in the settings without saving: it
// reaches the file with the next save.
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <string>

class GameData;
class PlayerController;
class VRRig;

class SettingsMenu final : public engine::Component {
  ZOV_COMPONENT(SettingsMenu)
 public:
  static constexpr float kHeightStep = 0.05f;  // m per press
  static constexpr float kMinHeight = 1.55f;   // m
  static constexpr float kMaxHeight = 1.9f;    // m

  // The height text for h metres: "1.9m".
  static std::string heightLabel(float h);

  void SetRotationMode(bool snap);
  void SetRotationSpeed(float speed);
  void SetPlayerHeight(bool up);
  // Fills the controls from the published player settings (nothing before they exist).
  void FillControls();

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onDestroy() override;

  // --- designer-set ---
  engine::Ref<engine::Text> heightText;
  engine::Ref<engine::Slider> rotationSpeedSlider;
  engine::Ref<engine::Toggle> snapTurnToggle;

  // --- found at first update ---
  engine::Ref<GameData> gameData;
  engine::Ref<PlayerController> playerController;  // on "Player"
  engine::Ref<VRRig> body;                          // on "PlayerModel"

 private:
  engine::EventList::Token dataLoadedToken_ = 0;
};
