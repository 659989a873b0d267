// The hub room's effect on hand-built objects: where it starts, when the room button opens or
// closes it, the whole open and close cycle, the colour themes and the button's blinking.
#include "engine/render/MaterialAsset.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "game/flow/MenuPosition.h"
#include "game/flow/SceneLoadEffect.h"
#include "player/PlayerStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine::Color;
using engine::GameObject;
using engine::MaterialAsset;

namespace {

constexpr float kFrame = 1.0f / 30.0f;

// A room whose shell is built at `shellScale`, its materials in the dark theme (solid black)
// or the light one, a player status to stand in the zone and a menu.
struct RoomRig {
  // Declared first because the members below are initialised in declaration order and create their
  // objects in this world. Moving it down would use it before it is constructed.
  engine::World world;
  GameObject& player = world.scene().createObject("Player");
  PlayerStatus& status = player.addComponent<PlayerStatus>();
  GameObject& shell = world.scene().createObject("Shell");
  GameObject& walls = world.scene().createObject("Walls");
  GameObject& menuObject = world.scene().createObject("Menu");
  MenuPosition& menu = menuObject.addComponent<MenuPosition>();
  GameObject& white = world.scene().createObject("White");
  GameObject& black = world.scene().createObject("Black");
  MaterialAsset& solid = material("Solid");
  MaterialAsset& fade = material("Fade");
  MaterialAsset& floor = material("Floor");
  MaterialAsset& num = material("Num");
  MaterialAsset& tile = material("Tile");
  MaterialAsset& button = material("Button");
  GameObject& effectObject = world.scene().createObject("Room");
  SceneLoadEffect* effect = nullptr;

  MaterialAsset& material(const char* name) { return world.scene().createObject(name).addComponent<MaterialAsset>(); }

  RoomRig(float shellScale, bool dark, bool startOpening = false) {
    player.setTag("Player");
    shell.transform().setLocalScale({shellScale, shellScale, shellScale});
    menu.dontMove = true;
    solid.material.color = dark ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
    // The object stays inactive while its fields are wired, so that start-up sees the shell's
    // scale, the solid colour and animationOut already set. The frame run at the end means that
    // tests using the rig begin one frame in.
    effectObject.setActive(false);
    effect = &effectObject.addComponent<SceneLoadEffect>();
    effect->scaler = &shell.transform();
    effect->colliders = &walls;
    effect->menu = &menu;
    effect->refelctionProbeWhite = &white;
    effect->refelctionProbeBlack = &black;
    effect->solidLayer = &solid;
    effect->fadeLayer = &fade;
    effect->floor = &floor;
    effect->numMat = &num;
    effect->tile = &tile;
    effect->buttonMat = &button;
    effect->animationOut = startOpening;
    effectObject.setActive(true);
    world.frame(kFrame);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kFrame);
  }
  // Frames until the running animation ends (at most `limit` seconds).
  int runAnimation(float limit = 30) {
    // The limit keeps an animation that never ends from hanging the test: at 30 s the loop gives
    // up after about 900 frames. With neither flag set it returns 0 without running a frame.
    int n = 0;
    while ((effect->animationOut || effect->animationIn) && n * kFrame < limit) {
      world.frame(kFrame);
      ++n;
    }
    return n;
  }
};

}  // namespace

TEST(SceneLoadEffect, StartsClosedAtItsShellsScale) {
  // A second scale besides 1 shows that the values follow the shell rather than a constant: 2.5
  // must give a progress of 0.025.
  for (float s : {1.0f, 2.5f}) {
    SCOPED_TRACE(s);
    RoomRig r(s, true);
    EXPECT_EQ(r.effect->minScale, s);
    // Growth is proportional to scalerFactor: starting at 0 the room could never open.
    EXPECT_EQ(r.effect->scalerFactor, s);
    EXPECT_FLOAT_EQ(r.effect->progress, s / 100.0f);
    EXPECT_TRUE(r.effect->darkMode);
  }
}

TEST(SceneLoadEffect, ChangeStateOpensAClosedRoomAndClosesAnOpenOne) {
  struct Case {
    const char* what;
    float progress;
    bool inZone, mainMenu, loading;
    bool opens, closes;
  };
  const Case cases[] = {
      {"progress 0.05: opens", 0.05f, true, false, false, true, false},
      {"progress 0.5: closes", 0.5f, true, false, false, false, true},
      {"head outside the zone: ignored", 0.05f, false, false, false, false, false},
      {"main menu room: ignored", 0.05f, true, true, false, false, false},
      {"loading: ignored", 0.5f, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoomRig r(1, true);
    r.status.SetInMenuTriggerZone(c.inZone);
    r.effect->mainMenu = c.mainMenu;
    if (c.loading) r.effect->SetLoading();
    // Written straight into the field, with no frame before ChangeState, so the row's value
    // decides the direction and no animation has to be played first.
    r.effect->progress = c.progress;
    // Walls and menu start opposite to what an opening or closing row expects, so the checks below
    // pass only if ChangeState itself switched them. An opening row, for example, starts with the
    // walls on and the menu open and must end with both off.
    r.walls.setActive(!c.closes);
    r.menu.OpenMenu(c.opens);
    r.effect->ChangeState();
    EXPECT_EQ(r.effect->animationOut, c.opens);
    EXPECT_EQ(r.effect->animationIn, c.closes);
    if (c.opens) {
      EXPECT_FALSE(r.walls.activeSelf());
      EXPECT_FALSE(r.menu.menuOpen);
    }
    if (c.closes) {
      EXPECT_TRUE(r.walls.activeSelf());
      EXPECT_TRUE(r.menu.menuOpen);
    }
  }
}

TEST(SceneLoadEffect, OpensFullyThenClosesBackToItsDesignedScale) {
  RoomRig r(2, true);
  r.status.SetInMenuTriggerZone(true);
  r.effect->ChangeState();
  // ln(50) is about 3.91 s, or some 117 frames, far below runAnimation's cap. The tolerance of 0.1
  // s allows three frames either way.
  const int openFrames = r.runAnimation();
  // Exponential growth at 1/s from 2 to 100 takes ln(50) s.
  EXPECT_NEAR(openFrames * kFrame, std::log(50.0f), 0.1f);
  // Equality without a tolerance needs the last step to be clamped: growth by whole frames would
  // hardly land on 100 by itself.
  EXPECT_EQ(r.effect->scalerFactor, 100.0f);
  EXPECT_FALSE(r.shell.activeSelf());
  EXPECT_FALSE(r.walls.activeSelf());
  EXPECT_EQ(r.floor.material.color.a, 0.0f);
  // ChangeState picks its direction from progress, so one more frame lets progress catch up with
  // the finished scale before it is read.
  r.frames(1);
  EXPECT_GE(r.effect->progress, 0.1f);

  r.effect->ChangeState();
  EXPECT_TRUE(r.effect->animationIn);
  // The opening hid the shell when it finished, so closing has to show it again at once or the
  // shrinking would go unseen.
  r.frames(1);
  EXPECT_TRUE(r.shell.activeSelf());
  r.runAnimation();
  EXPECT_EQ(r.effect->scalerFactor, 2.0f);  // not 1: the room reopens from where it was designed
  EXPECT_EQ(r.shell.transform().localScale().x, 2.0f);
  EXPECT_EQ(r.floor.material.color.a, 1.0f);
  EXPECT_TRUE(r.walls.activeSelf());

  // And it opens again.
  r.frames(1);
  r.effect->ChangeState();
  EXPECT_TRUE(r.effect->animationOut);
  r.frames(10);
  EXPECT_GT(r.effect->scalerFactor, 2.0f);
}

TEST(SceneLoadEffect, ALevelStartingOpenKeepsItsFloorForThatOpening) {
  // The rig sets animationOut before activation but never touches dontTurnTransparent, so the
  // effect must have raised that flag by itself.
  RoomRig r(1, false, true);
  EXPECT_TRUE(r.effect->dontTurnTransparent);
  r.frames(30);
  EXPECT_EQ(r.floor.material.color.a, 1.0f);
  r.runAnimation();
  EXPECT_EQ(r.floor.material.color.a, 1.0f);
  EXPECT_FALSE(r.effect->dontTurnTransparent);
  EXPECT_FALSE(r.shell.activeSelf());
}

TEST(SceneLoadEffect, ThemesSetTheMaterialsAndReflectionSetUps) {
  RoomRig r(1, true);
  // The rig starts dark, so light goes first and each pass is a real change. The loop ends dark,
  // which the switcher check below relies on.
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    r.effect->SwitchColorTheme(dark);
    const float c = dark ? 0.0f : 1.0f;
    EXPECT_EQ(r.solid.material.color, (Color{c, c, c, 1}));
    EXPECT_EQ(r.fade.material.color, (Color{c, c, c, 0.2f}));
    EXPECT_EQ(r.floor.material.color, (Color{c, c, c, 1}));
    EXPECT_EQ(r.num.material.color, dark ? (Color{0.2f, 0.2f, 1, 1}) : (Color{0, 0, 0, 1}));
    EXPECT_EQ(r.num.material.isKeywordEnabled("_EMISSION"), dark);
    EXPECT_EQ(r.white.activeSelf(), !dark);
    EXPECT_EQ(r.black.activeSelf(), dark);
    EXPECT_EQ(r.effect->darkMode, dark);
  }
  // The switcher flips the theme once, at the next frame.
  r.effect->switcher = true;
  r.frames(1);
  EXPECT_FALSE(r.effect->darkMode);
  EXPECT_FALSE(r.effect->switcher);
}

TEST(SceneLoadEffect, TheButtonBlinksOnlyWhileItCanOpenTheRoom) {
  RoomRig r(1, true);
  const auto lit = [&] { return r.button.material.isKeywordEnabled("_EMISSION"); };
  r.frames(30);  // 1 s outside the zone
  EXPECT_FALSE(lit());
  EXPECT_FALSE(r.effect->blinkOn);
  r.status.SetInMenuTriggerZone(true);
  int flips = 0;
  bool was = lit();
  for (int i = 0; i < 60; ++i) {  // 2 s in the zone: a flip every 0.5 s
    r.frames(1);
    // Adds 1 whenever the state differs from the frame before: 60 frames of 1/30 s make 2 s, which
    // hold four half-second intervals.
    flips += lit() != was;
    was = lit();
  }
  EXPECT_EQ(flips, 4);
  r.effect->SetLoading();
  r.frames(1);
  EXPECT_FALSE(lit());
}

TEST(SceneLoadEffect, ANonPositiveMaxScaleIsRefused) {
  engine::World world;
  // No frame is run: checkFields judges the fields as they stand and returns a message naming the
  // bad field, or an empty string when it has nothing to report.
  SceneLoadEffect& e = world.scene().createObject("Room").addComponent<SceneLoadEffect>();
  e.maxScale = 0;
  EXPECT_NE(e.checkFields().find("maxScale"), std::string::npos);
  e.maxScale = 100;
  EXPECT_TRUE(e.checkFields().empty());
}
