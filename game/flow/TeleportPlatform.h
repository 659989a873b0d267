#pragma once
// TeleportPlatform: records finished campaign levels, on the object tagged "TeleportPlatform"
// in scenes that have one (the game data measures the rig's pose against it).
//
// LevelFinished(level): a level at or above the one reached becomes the level reached; the
// progress is saved in every case. OpenCampaign(): invokes the click handlers of `campaign`.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"

class GameData;

class TeleportPlatform final : public engine::Component {
  ZOV_COMPONENT(TeleportPlatform)
 public:
  static constexpr const char* kTag = "TeleportPlatform";

  void LevelFinished(int level);
  void OpenCampaign();

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;

  // --- designer-set ---
  engine::Ref<engine::Button> campaign;  // its click handlers open the campaign menu

  // --- found at first update ---
  engine::Ref<GameData> gameData;
};
