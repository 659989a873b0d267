#pragma once
// SceneLoadEffect: the hub room's open/close effect. The room shell (`scaler`) grows
// exponentially from its closed scale (minScale, the shell's own x scale) to maxScale when the
// room opens, then hides; closing shrinks it back and the walls' colliders return. Smoke and
// lightning play while the shell moves and the player's head is in the trigger zone; the
// room's button blinks (0.5 s phases) while the room is closed and can be opened. Two colour
// themes (dark and light) set the room's materials and reflection set-ups.
//
// States: closed (scalerFactor = minScale, colliders active) -> opening (animationOut) -> open
// (shell hidden, scalerFactor = maxScale) -> closing (animationIn) -> closed. SetLoading (a
// scene load has started) blocks every further ChangeState. The room opens from its designed
// closed scale: scalerFactor starts at minScale, and fully closing restores minScale (growth
// is proportional to scalerFactor, so from 0 the shell would never open).
//
// Per frame, in order: progress = scalerFactor / maxScale; the main menu's number fade-in; a
// requested theme switch; the number texture scroll while closed (progress < 0.1); the opening
// or closing step; the button's emission.
#include "engine/audio/AudioSource.h"
#include "engine/math/Vec3.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <string>

class MenuPosition;
class PlayerStatus;

class SceneLoadEffect final : public engine::Component {
  ZOV_COMPONENT(SceneLoadEffect)
 public:
  static constexpr float kClosedProgress = 0.1f;   // below: the room counts as closed
  static constexpr float kBlinkPhase = 0.5f;       // s per button blink phase
  static constexpr float kReflectionProgress = 0.01f;  // above: no reflection set-up shown
  static constexpr float kNumFadeRate = 0.5f;      // number intensity per second (main menu)
  static constexpr float kDetailScroll = 4.5f;     // detail texture offset per main offset (dark)

  // Opens a closed room or closes an open one; ignored in the main menu, while loading and
  // while the head is not in the trigger zone.
  void ChangeState();
  // Applies the dark (true) or light theme to the materials and reflection set-ups.
  void SwitchColorTheme(bool dMode);
  // A scene load has started: no further state changes; the room's menu shuts.
  void SetLoading();

  void visit(engine::FieldVisitor& v) override;
  // maxScale must be > 0: progress is measured against it.
  std::string checkFields() const override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- designer-set ---
  bool mainMenu = false;  // the room of the main menu scene: no blinking, no state change
  engine::Ref<engine::Transform> scaler;  // the room shell
  engine::Ref<engine::Transform> button;  // the room's button
  engine::Ref<engine::GameObject> spherePrefab;  // not used
  engine::Ref<engine::ParticleSystem> smoke;
  engine::Ref<engine::ParticleSystem> lightning;
  float maxScale = 100;     // shell scale when fully open
  float textureSpeed = 1;   // number texture scroll, texture units per second
  engine::Ref<engine::GameObject> refelctionProbeWhite;  // light theme's reflection set-up
  engine::Ref<engine::GameObject> refelctionProbeBlack;  // dark theme's reflection set-up
  engine::Ref<engine::GameObject> colliders;  // the walls' colliders, active while closed
  engine::Ref<engine::MaterialAsset> buttonMat;
  engine::Ref<engine::MaterialAsset> tile;
  engine::Ref<engine::MaterialAsset> floor;
  engine::Ref<engine::MaterialAsset> fadeLayer;
  engine::Ref<engine::MaterialAsset> solidLayer;
  engine::Ref<engine::MaterialAsset> numMat;
  float scalingSpeed = 1;   // 1/s, relative growth rate of the shell
  float minScale = 1;       // closed shell scale; replaced at first update by the shell's x scale
  bool animationOut = false;  // opening under way (set in a scene to start a level opening)
  bool switcher = false;      // request to switch the colour theme
  std::string outClip;        // opening sound (content clip name; empty: none)
  std::string inClip;         // closing sound
  engine::Ref<MenuPosition> menu;  // the room's menu
  float maxNumIntensity = 1;

  // --- run-time state ---
  bool darkMode = false;     // current theme, from solidLayer's red channel at first update
  float scalerFactor = 0;    // current shell scale
  bool animationIn = false;  // closing under way
  float progress = 0;        // scalerFactor / maxScale
  engine::Ref<engine::AudioSource> source;  // on this object
  engine::Vec3 startButtonPos;  // button's local position at first update (not used)
  bool loading = false;
  float blinkCounter = 0;    // s
  bool blinkOn = false;
  float numIntensity = 0;
  bool dontTurnTransparent = false;  // keep the floor opaque for one opening
  engine::Ref<PlayerStatus> playerStatus;  // on "Player"

 private:
  bool headInZone() const;
  void updateMaterials();
  void fullyOpened();
  void fullyClosed();
  void setFloorAlpha(float a);
  void setEffectsPlaying(bool play);
  void playIfIdle(const std::string& clip);
  void updateButton(float dt);
};
