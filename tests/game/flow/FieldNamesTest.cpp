// Scenes reach the menu and scene-flow components by these field names, in this order, and
// start from these defaults; the state names are the ones files cannot set.
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "game/flow/CampaignMenu.h"
#include "game/flow/HoveringInfo.h"
#include "game/flow/MenuPosition.h"
#include "game/flow/MenuRef.h"
#include "game/flow/SceneLoadEffect.h"
#include "game/flow/SceneLoader.h"
#include "game/flow/SettingsMenu.h"
#include "game/flow/TeleportPlatform.h"
#include "game/flow/TeleportTrigger.h"
#include "tests/core/FieldNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Builds a T on a new object of the given world and returns what its visit reports. The world is
// never stepped here, so only the reported names matter, not values a running scene would fill in.
template <class T>
coretest::FieldNameCollector collect(engine::World& world) {
  coretest::FieldNameCollector c;
  // The object is named after the type. "template" is required because the call depends on T;
  // without it the "<" would parse as less-than.
  world.scene().createObject(T::kTypeName).template addComponent<T>().visit(c);
  return c;
}

}  // namespace

TEST(FlowFieldNames, MenusAndPages) {
  engine::World world;
  const auto menu = collect<MenuPosition>(world);
  // Vector equality checks order and length too, so a field added, dropped, renamed or moved in
  // visit fails here. The parentheses around Names{...} keep the macro from splitting the list at
  // its commas.
  EXPECT_EQ(menu.names, (Names{"scaler", "dontMove", "mainMenu", "openSpeed", "menuOpen", "Limit", "resetLimit", "Speed",
                               "ForwardOffset", "UpOffset", "HeadSet", "vrInput", "inputBlocked", "scale", "gameData",
                               "playerStatus"}));
  // State fields appear in both lists. menuOpen is absent from this one, so a scene may set it.
  EXPECT_EQ(menu.state, (Names{"HeadSet", "vrInput", "inputBlocked", "scale", "gameData", "playerStatus"}));
  EXPECT_EQ(collect<MenuRef>(world).names,
            (Names{"fpsText", "main", "mainMenu", "physicsConfig", "effect", "loadingCounter", "gameData"}));
  const auto settings = collect<SettingsMenu>(world);
  EXPECT_EQ(settings.names,
            (Names{"heightText", "rotationSpeedSlider", "snapTurnToggle", "gameData", "playerController", "body"}));
  EXPECT_EQ(settings.state, (Names{"gameData", "playerController", "body"}));
  const auto campaign = collect<CampaignMenu>(world);
  EXPECT_EQ(campaign.names, (Names{"levelUIs", "prevButton", "nextButton", "gameData", "displayedLevelIndex"}));
  EXPECT_EQ(campaign.state, (Names{"gameData", "displayedLevelIndex"}));
  EXPECT_EQ(collect<TeleportPlatform>(world).names, (Names{"campaign", "gameData"}));
  EXPECT_EQ(collect<TeleportTrigger>(world).names, (Names{"stats"}));
  EXPECT_EQ(collect<SceneLoader>(world).names, (Names{"index", "timeUntilLoad", "counter", "done"}));
  EXPECT_EQ(collect<HoveringInfo>(world).names, (Names{"source", "offset", "cam"}));
}

TEST(FlowFieldNames, HubRoom) {
  engine::World world;
  const auto room = collect<SceneLoadEffect>(world);
  // Names must match letter for letter, "refelctionProbeWhite" included: changing a spelling on
  // one side alone fails the test.
  EXPECT_EQ(room.names,
            (Names{"darkMode", "mainMenu", "scaler", "button", "spherePrefab", "smoke", "lightning", "maxScale",
                   "textureSpeed", "refelctionProbeWhite", "refelctionProbeBlack", "colliders", "buttonMat", "tile",
                   "floor", "fadeLayer", "solidLayer", "numMat", "scalingSpeed", "scalerFactor", "minScale",
                   "animationOut", "animationIn", "switcher", "progress", "outClip", "inClip", "source", "menu",
                   "startButtonPos", "loading", "blinkCounter", "blinkOn", "numIntensity", "maxNumIntensity",
                   "dontTurnTransparent", "playerStatus"}));
  // State is chosen field by field: animationIn and numIntensity are state, while animationOut and
  // maxNumIntensity are not.
  EXPECT_EQ(room.state, (Names{"darkMode", "scalerFactor", "animationIn", "progress", "source", "startButtonPos", "loading",
                               "blinkCounter", "blinkOn", "numIntensity", "dontTurnTransparent", "playerStatus"}));
}

// The components are built on the stack, without a world or object, so these are the values
// construction alone gives. Exact float comparison works because nothing has computed on them yet.
TEST(FlowDefaults, AsDesignersFindThem) {
  const MenuPosition m;
  EXPECT_FALSE(m.dontMove);
  EXPECT_FALSE(m.mainMenu);
  EXPECT_EQ(m.openSpeed, 1.0f);
  EXPECT_FALSE(m.menuOpen);
  // Limit must stay below resetLimit to leave a gliding band: a menu 0.3 from its hover point
  // stays, at 1.5 it glides, at 2.5 it jumps.
  EXPECT_EQ(m.Limit, 0.5f);
  EXPECT_EQ(m.resetLimit, 2.0f);
  EXPECT_EQ(m.Speed, 0.1f);
  // With the rig's floor at 0.2 and the head at the origin looking along +z, these two offsets
  // give the hover point (0, 1.2, 2).
  EXPECT_EQ(m.ForwardOffset, 2.0f);
  EXPECT_EQ(m.UpOffset, 1.0f);
  EXPECT_FALSE(m.inputBlocked);
  EXPECT_EQ(m.scale, 0.0f);
  const MenuRef r;
  EXPECT_EQ(r.loadingCounter, 1.0f);
  const SceneLoadEffect e;
  EXPECT_EQ(e.maxScale, 100.0f);
  EXPECT_EQ(e.textureSpeed, 1.0f);
  EXPECT_EQ(e.scalingSpeed, 1.0f);
  EXPECT_EQ(e.scalerFactor, 0.0f);  // replaced by the closed scale at the first update
  EXPECT_EQ(e.minScale, 1.0f);
  EXPECT_FALSE(e.animationIn);
  EXPECT_FALSE(e.switcher);
  EXPECT_EQ(e.progress, 0.0f);
  EXPECT_FALSE(e.loading);
  EXPECT_EQ(e.blinkCounter, 0.0f);
  EXPECT_FALSE(e.blinkOn);
  EXPECT_EQ(e.numIntensity, 0.0f);
  EXPECT_EQ(e.maxNumIntensity, 1.0f);
  EXPECT_FALSE(e.dontTurnTransparent);
  const SceneLoader l;
  EXPECT_EQ(l.timeUntilLoad, 5.0f);
  EXPECT_EQ(l.counter, 0.0f);
  EXPECT_FALSE(l.done);
  EXPECT_EQ(SettingsMenu::heightLabel(1.9f), "1.9m");
  // Two height steps up from 1.8. The float sum may differ from 1.9f in its last bits, and the
  // label must hide that.
  EXPECT_EQ(SettingsMenu::heightLabel(1.8f + 0.05f + 0.05f), "1.9m");
  EXPECT_EQ(SettingsMenu::heightLabel(1.55f), "1.55m");
}
