#include "game/flow/MenuRef.h"

#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"
#include "game/GameData.h"
#include "game/flow/FlowLookup.h"
#include "game/flow/MenuPosition.h"
#include "game/flow/SceneLoadEffect.h"

#include <string>

void MenuRef::visit(engine::FieldVisitor& v) {
  v.field("fpsText", fpsText);
  v.field("main", main);
  v.field("mainMenu", mainMenu);
  v.field("physicsConfig", physicsConfig);
  v.field("effect", effect);
  v.field("loadingCounter", loadingCounter);
  v.state("gameData", gameData);
  v.method("LoadSceneByIndex", this, &MenuRef::LoadSceneByIndex);
}

void MenuRef::onFirstUpdate() { gameData = componentOnTagged<GameData>(scene(), GameData::kTag); }

void MenuRef::onUpdate() {
  engine::Text* label = fpsText.get();
  const GameData* data = gameData.get();
  // Rewritten only when the number changes: the label costs nothing on steady frames.
  if (!label || !data || (data->gameFPS == shownFps_ && label->getText() == shownText_)) return;
  shownFps_ = data->gameFPS;
  shownText_ = std::to_string(shownFps_);
  label->setText(shownText_);
}

void MenuRef::LoadSceneByIndex(int index) {
  engine::SceneManager* scenes = engine::SceneManager::get(world());
  if (!scenes) {
    world().log().error("MenuRef: no scene list to load scene " + std::to_string(index) + " from");
    return;
  }
  // loadScene logs an index outside the list and loads nothing; the room must not then stay
  // in its loading state (which blocks it for good) for a load that never comes.
  scenes->loadScene(index);
  if (index < 0 || index >= scenes->sceneCount()) return;
  if (MenuPosition* menu = gameObject().getComponent<MenuPosition>()) menu->ExitMenu();
  if (SceneLoadEffect* e = effect.get()) e->SetLoading();
}
