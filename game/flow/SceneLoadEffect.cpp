/*
 * Runs the room from one number, scalerFactor: each update divides it by maxScale into progress,
 * and progress decides whether the room counts as closed, whether the number texture scrolls and
 * how the button is lit. ChangeState only sets the opening or closing flag; the following updates
 * move the scale and finish in fullyOpened or fullyClosed. onFirstUpdate has to come first,
 * because it takes the closed scale from the shell and finds the player status that ChangeState
 * asks for.
 */
#include "game/flow/SceneLoadEffect.h"

#include "engine/math/MathUtil.h"
#include "engine/render/Material.h"
#include "engine/runtime/World.h"
#include "game/flow/FlowLookup.h"
#include "game/flow/MenuPosition.h"
#include "player/PlayerStatus.h"

#include <algorithm>

namespace {
constexpr const char* kEmission = "_EMISSION";
}

void SceneLoadEffect::visit(engine::FieldVisitor& v) {
  v.state("darkMode", darkMode);
  v.field("mainMenu", mainMenu);
  v.field("scaler", scaler);
  v.field("button", button);
  v.field("spherePrefab", spherePrefab);
  v.field("smoke", smoke);
  v.field("lightning", lightning);
  v.field("maxScale", maxScale);
  v.field("textureSpeed", textureSpeed);
  v.field("refelctionProbeWhite", refelctionProbeWhite);
  v.field("refelctionProbeBlack", refelctionProbeBlack);
  v.field("colliders", colliders);
  v.field("buttonMat", buttonMat);
  v.field("tile", tile);
  v.field("floor", floor);
  v.field("fadeLayer", fadeLayer);
  v.field("solidLayer", solidLayer);
  v.field("numMat", numMat);
  v.field("scalingSpeed", scalingSpeed);
  v.state("scalerFactor", scalerFactor);
  v.field("minScale", minScale);
  v.field("animationOut", animationOut);
  v.state("animationIn", animationIn);
  v.field("switcher", switcher);
  v.state("progress", progress);
  v.field("outClip", outClip);
  v.field("inClip", inClip);
  v.state("source", source);
  v.field("menu", menu);
  v.state("startButtonPos", startButtonPos);
  v.state("loading", loading);
  v.state("blinkCounter", blinkCounter);
  v.state("blinkOn", blinkOn);
  v.state("numIntensity", numIntensity);
  v.field("maxNumIntensity", maxNumIntensity);
  v.state("dontTurnTransparent", dontTurnTransparent);
  v.state("playerStatus", playerStatus);
  v.method("ChangeState", this, &SceneLoadEffect::ChangeState);
  v.method("SwitchColorTheme", this, &SceneLoadEffect::SwitchColorTheme);
  v.method("SetLoading", this, &SceneLoadEffect::SetLoading);
}

std::string SceneLoadEffect::checkFields() const {
  // The negated test also rejects NaN, which "maxScale <= 0" would let through.
  if (!(maxScale > 0.0f)) return "maxScale: must be > 0, got " + engine::formatFloat(maxScale);
  return {};
}

void SceneLoadEffect::onFirstUpdate() {
  // The exact comparison with 0 works because SwitchColorTheme writes exactly 0 or 1 into this
  // channel. Without a solidLayer the room starts light.
  darkMode = solidLayer && solidLayer->material.color.r == 0.0f;
  SwitchColorTheme(darkMode);
  setEffectsPlaying(false);
  if (const engine::Transform* shell = scaler.get()) minScale = shell->localScale().x;
  // The room starts from its designed closed scale.
  scalerFactor = minScale;
  // With a shell scale of 1 and maxScale 100 this gives 0.01, below kClosedProgress. The closed
  // room is recognised as closed only while minScale / maxScale stays under 0.1.
  progress = scalerFactor / maxScale;
  if (const engine::Transform* b = button.get()) startButtonPos = b->localPosition();
  source = gameObject().getComponent<engine::AudioSource>();
  playerStatus = componentOnTagged<PlayerStatus>(scene(), "Player");
  // A room that starts by opening keeps its floor opaque for that opening; fullyOpened uses the
  // flag up.
  if (animationOut) dontTurnTransparent = true;
}

// A missing player status counts as outside the zone, so ChangeState then refuses and the button
// stays unlit.
bool SceneLoadEffect::headInZone() const {
  const PlayerStatus* s = playerStatus.get();
  return s && s->inMenuTriggerZone;
}

void SceneLoadEffect::SwitchColorTheme(bool dMode) {
  const float c = dMode ? 0.0f : 1.0f;
  if (engine::MaterialAsset* m = solidLayer.get()) m->material.color = {c, c, c, 1};
  if (engine::MaterialAsset* m = fadeLayer.get()) m->material.color = {c, c, c, 0.2f};
  if (engine::MaterialAsset* m = numMat.get()) {
    if (dMode) {
      m->material.color = {0.2f, 0.2f, 1, 1};
      m->material.enableKeyword(kEmission);
    } else {
      m->material.color = {0, 0, 0, 1};
      m->material.disableKeyword(kEmission);
    }
  }
  if (engine::MaterialAsset* m = floor.get()) m->material.color = {c, c, c, 1};
  if (engine::GameObject* w = refelctionProbeWhite.get()) w->setActive(!dMode);
  if (engine::GameObject* b = refelctionProbeBlack.get()) b->setActive(dMode);
  darkMode = dMode;
}

// Blocks new changes only: a move already under way runs to its end, since onUpdate does not test
// loading before stepping the scale.
void SceneLoadEffect::SetLoading() {
  loading = true;
  if (MenuPosition* m = menu.get()) m->ExitMenu();
}

void SceneLoadEffect::ChangeState() {
  if (mainMenu || loading || !headInZone()) return;
  // The direction comes from progress, not from the flags, so a call can reverse a running move.
  // With maxScale 100, a call at scale 9 opens and a call at scale 40 closes, even if the room was
  // still opening. Each branch clears the other flag, otherwise both steps would work against each
  // other in one frame.
  if (progress < kClosedProgress) {
    animationOut = true;
    animationIn = false;
    if (engine::GameObject* c = colliders.get()) c->setActive(false);
    if (MenuPosition* m = menu.get()) m->OpenMenu(false);
  } else {
    animationIn = true;
    animationOut = false;
    if (engine::GameObject* c = colliders.get()) c->setActive(true);
    if (MenuPosition* m = menu.get()) m->OpenMenu(true);
  }
}

void SceneLoadEffect::setFloorAlpha(float a) {
  if (engine::MaterialAsset* m = floor.get()) m->material.color.a = a;
}

void SceneLoadEffect::setEffectsPlaying(bool play) {
  for (engine::ParticleSystem* p : {lightning.get(), smoke.get()}) {
    if (!p) continue;
    // The isPlaying tests make this usable every frame: a system already in the wanted state is
    // left alone.
    if (play && !p->isPlaying()) p->play();
    if (!play && p->isPlaying()) p->stop();
  }
}

// Called on every frame of a move, so the idle test keeps copies of the clip from piling up. A
// clip shorter than the move starts again once the source falls idle.
void SceneLoadEffect::playIfIdle(const std::string& clip) {
  engine::AudioSource* s = source.get();
  if (s && !clip.empty() && !s->isPlaying()) s->playOneShot(clip);
}

void SceneLoadEffect::updateMaterials() {
  if (engine::Transform* shell = scaler.get()) shell->setLocalScale({scalerFactor, scalerFactor, scalerFactor});
  // Uses progress from the start of the frame, before it is refreshed below. The floor fades
  // within the first hundredth of the range: progress 0.005 gives alpha 0.5, and from about 0.01
  // upwards alpha is 0.
  if (!dontTurnTransparent)
    if (engine::MaterialAsset* m = floor.get()) m->material.color.a = std::clamp(1.0f - 100.0f * progress, 0.0f, 1.0f);
  // Refreshed here so that updateButton, later in the same frame, judges the new scale.
  progress = scalerFactor / maxScale;
  setEffectsPlaying(true);
  const bool shown = !(progress > kReflectionProgress);
  if (engine::GameObject* w = refelctionProbeWhite.get()) w->setActive(shown && !darkMode);
  if (engine::GameObject* b = refelctionProbeBlack.get()) b->setActive(shown && darkMode);
}

void SceneLoadEffect::fullyOpened() {
  // For a level opening the floor stays as it is and only the flag is cleared, so the next opening
  // fades the floor as usual.
  if (dontTurnTransparent)
    dontTurnTransparent = false;
  else
    setFloorAlpha(0.0f);
  if (engine::Transform* shell = scaler.get()) {
    shell->gameObject().setActive(false);
    shell->setLocalScale({scalerFactor, scalerFactor, scalerFactor});
  }
  // Drops the overshoot of the last step, for example 100.7 back to 100, so closing starts from
  // exactly maxScale.
  scalerFactor = maxScale;
  // Needed for an opening started by the animationOut setting, which never passes through
  // ChangeState.
  if (engine::GameObject* c = colliders.get()) c->setActive(false);
}

void SceneLoadEffect::fullyClosed() {
  // Writes minScale itself, because the last step may have taken scalerFactor below it.
  if (engine::Transform* shell = scaler.get()) shell->setLocalScale({minScale, minScale, minScale});
  setFloorAlpha(1.0f);
  // Back to the designed closed scale (not 1: a shell built at another scale would otherwise
  // reopen from the wrong size).
  scalerFactor = minScale;
  if (engine::GameObject* c = colliders.get()) c->setActive(true);
}

void SceneLoadEffect::updateButton(float dt) {
  engine::Material* mat = buttonMat ? &buttonMat->material : nullptr;
  if (mainMenu || loading || !headInZone()) {
    if (mat) mat->disableKeyword(kEmission);
    // updateMaterials may have started the effects earlier in this frame; updateButton runs last,
    // so this stop wins.
    setEffectsPlaying(false);
  } else if (progress >= kClosedProgress) {
    if (mat) mat->enableKeyword(kEmission);
  } else {
    blinkCounter += dt;
    // The counter restarts from 0 and drops the excess, so a phase lasts whole frames: at 0.2 s
    // per frame it takes three frames, 0.6 s. blinkOn starts false, so the first change lights the
    // button.
    if (blinkCounter >= kBlinkPhase) {
      blinkOn = !blinkOn;
      if (mat) {
        if (blinkOn)
          mat->enableKeyword(kEmission);
        else
          mat->disableKeyword(kEmission);
      }
      blinkCounter = 0;
    }
  }
}

void SceneLoadEffect::onUpdate() {
  const float dt = world().time().deltaTime();
  // fullyOpened and fullyClosed change scalerFactor without touching progress; this brings it up
  // to date.
  progress = scalerFactor / maxScale;

  if (mainMenu && numIntensity < maxNumIntensity) {
    numIntensity += dt * kNumFadeRate;
    if (engine::MaterialAsset* m = numMat.get()) m->material.color.a = numIntensity;
    if (engine::MaterialAsset* t = tile.get()) t->material.setFloat("_Smoothness", numIntensity);
  }

  if (switcher) {
    SwitchColorTheme(!darkMode);
    switcher = false;
  }

  if (progress < kClosedProgress)
    if (engine::MaterialAsset* m = numMat.get()) {
      engine::Vec2 offset = m->material.mainTextureOffset;
      offset.y += dt * textureSpeed;
      m->material.mainTextureOffset = offset;
      // The detail map moves 4.5 times as far as the main texture: a main offset of 0.2 puts it at
      // 0.9.
      if (darkMode)
        if (engine::MaterialAsset* t = tile.get()) t->material.setTextureOffset("_DetailAlbedoMap", offset * kDetailScroll);
    }

  if (animationOut) {
    playIfIdle(outClip);
    // The step is proportional to the current scale, so at scalingSpeed 1 growing from 1 to 100
    // takes about ln(100) = 4.6 s, slow at first and fast at the end.
    scalerFactor += dt * scalingSpeed * scalerFactor;
    if (scalerFactor >= maxScale) {
      fullyOpened();
      animationOut = false;
    } else {
      updateMaterials();
    }
  }

  if (animationIn) {
    playIfIdle(inClip);
    // fullyOpened hid the shell; without this it would shrink unseen.
    if (engine::Transform* shell = scaler.get()) shell->gameObject().setActive(true);
    scalerFactor -= dt * scalingSpeed * scalerFactor;
    // Also ends the move after a very long frame: with dt * scalingSpeed at 1 or more the scale
    // drops to 0 or below, and fullyClosed puts it back to minScale.
    if (scalerFactor <= minScale) {
      fullyClosed();
      animationIn = false;
    } else {
      updateMaterials();
    }
  }

  updateButton(dt);
}
