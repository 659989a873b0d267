#pragma once
// MenuRef: a menu's references (its main and physics pages, the frame-rate label, the hub
// room's effect) and scene loading by build index for its level cards and buttons.
//
// Per frame: fpsText, when set, shows GameData::gameFPS as a decimal integer.
// LoadSceneByIndex(index): asks the scene list for scene `index` (it replaces the current scene
// at the end of the frame), shuts the MenuPosition on this object and puts `effect` into its
// loading state. An index outside the list logs one error and changes nothing else (a room left
// loading would refuse every later state change for a load that never comes).
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

#include <string>

class GameData;
class SceneLoadEffect;

class MenuRef final : public engine::Component {
  ZOV_COMPONENT(MenuRef)
 public:
  void LoadSceneByIndex(int index);

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- designer-set ---
  engine::Ref<engine::Text> fpsText;            // optional frame-rate label
  bool main = false;                            // designer flag, read by nothing
  engine::Ref<engine::GameObject> mainMenu;     // the main page
  engine::Ref<engine::GameObject> physicsConfig;  // the physics page
  engine::Ref<SceneLoadEffect> effect;          // optional hub room effect
  float loadingCounter = 1;                     // read by nothing

  // --- found at first update ---
  engine::Ref<GameData> gameData;

 private:
  int shownFps_ = -1;       // the number fpsText shows, -1 before the first frame
  std::string shownText_;
};
