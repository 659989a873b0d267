/*
 * Carries the settings in both directions: FillControls copies the stored record into the
 * controls, and the Set methods pass a changed control on to the player component and then to the
 * record. The two rotation setters check the player and the record separately, so either one still
 * gets the value when the other is missing. The DataLoaded handler captures this object, so it
 * must not outlive it.
 */
#include "game/flow/SettingsMenu.h"

#include "engine/math/MathUtil.h"
#include "game/GameData.h"
#include "game/flow/FlowLookup.h"
#include "player/PlayerController.h"
#include "player/VRRig.h"

#include <algorithm>

std::string SettingsMenu::heightLabel(float h) { return engine::formatFloat(h) + "m"; }

void SettingsMenu::visit(engine::FieldVisitor& v) {
  v.field("heightText", heightText);
  v.field("rotationSpeedSlider", rotationSpeedSlider);
  v.field("snapTurnToggle", snapTurnToggle);
  v.state("gameData", gameData);
  v.state("playerController", playerController);
  v.state("body", body);
  v.method("SetRotationMode", this, &SettingsMenu::SetRotationMode);
  v.method("SetRotationSpeed", this, &SettingsMenu::SetRotationSpeed);
  v.method("SetPlayerHeight", this, &SettingsMenu::SetPlayerHeight);
  v.method("FillControls", this, &SettingsMenu::FillControls);
}

void SettingsMenu::onFirstUpdate() {
  engine::Scene& s = scene();
  gameData = componentOnTagged<GameData>(s, GameData::kTag);
  playerController = componentOnTagged<PlayerController>(s, "Player");
  body = componentOnTagged<VRRig>(s, "PlayerModel");
  GameData* data = gameData.get();
  if (!data) return;
  // The settings may have been published before this component subscribed, so values already
  // present are read directly.
  if (!data->firstLoad) FillControls();
  // Every later publication (a scene load, a designer call) refills the controls too.
  dataLoadedToken_ = data->DataLoaded.add([this] { FillControls(); }, this);
}

void SettingsMenu::onDestroy() {
  // At shutdown the game data may already be gone: the Ref then tests false.
  if (GameData* data = gameData.get(); data && dataLoadedToken_ != 0) data->DataLoaded.remove(dataLoadedToken_);
  // Zero means not subscribed, which keeps a second call from removing the handler again.
  dataLoadedToken_ = 0;
}

void SettingsMenu::FillControls() {
  const GameData* data = gameData.get();
  if (!data || !data->playerInfo) return;
  const PlayerInformation& info = *data->playerInfo;
  if (engine::Text* t = heightText.get()) t->setText(heightLabel(info.playerHeight));
  if (engine::Toggle* t = snapTurnToggle.get()) t->SetIsOnWithoutNotify(info.snapTurn);
  if (engine::Slider* s = rotationSpeedSlider.get()) s->SetValueWithoutNotify(info.rotationSpeed);
}

void SettingsMenu::SetRotationMode(bool snap) {
  if (PlayerController* pc = playerController.get()) pc->SetRotation(snap);
  GameData* data = gameData.get();
  if (!data || !data->playerInfo) return;
  // The record has to change before the save, which is passed no value of its own.
  data->playerInfo->snapTurn = snap;
  data->SavePlayerInformation();
}

void SettingsMenu::SetRotationSpeed(float speed) {
  if (PlayerController* pc = playerController.get()) pc->SetRotationSpeed(speed);
  GameData* data = gameData.get();
  if (!data || !data->playerInfo) return;
  data->playerInfo->rotationSpeed = speed;
  data->SavePlayerInformation();
}

void SettingsMenu::SetPlayerHeight(bool up) {
  VRRig* rig = body.get();
  if (!rig) return;
  // Steps from the rig's current height, not the stored one. Going up from 1.88 gives 1.93, held
  // to 1.9; going down from 1.57 gives 1.52, held to 1.55.
  const float h = std::clamp(rig->height + (up ? kHeightStep : -kHeightStep), kMinHeight, kMaxHeight);
  rig->SetAvatarHeight(h);
  GameData* data = gameData.get();
  if (data && data->playerInfo) data->playerInfo->playerHeight = h;
  // The label is set directly because this method does not go through FillControls.
  if (engine::Text* t = heightText.get()) t->setText(heightLabel(h));
}
