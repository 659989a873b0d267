/*
 * Keeps a menu before the head and drives its opening scale, both from the physics step. The first
 * update fills the references that later steps read, and each is tested for null, so a missing
 * head stops the following but not the opening. Buttons and zones change only the menuOpen
 * request; the scale then ramps towards it.
 */
#include "game/flow/MenuPosition.h"

#include "engine/math/Quat.h"
#include "engine/runtime/World.h"
#include "game/GameData.h"
#include "game/flow/FlowLookup.h"
#include "player/PlayerStatus.h"
#include "player/VRInput.h"

#include <algorithm>

void MenuPosition::visit(engine::FieldVisitor& v) {
  v.field("scaler", scaler);
  v.field("dontMove", dontMove);
  v.field("mainMenu", mainMenu);
  v.field("openSpeed", openSpeed);
  v.field("menuOpen", menuOpen);
  v.field("Limit", Limit);
  v.field("resetLimit", resetLimit);
  v.field("Speed", Speed);
  v.field("ForwardOffset", ForwardOffset);
  v.field("UpOffset", UpOffset);
  v.state("HeadSet", HeadSet);
  v.state("vrInput", vrInput);
  v.state("inputBlocked", inputBlocked);
  v.state("scale", scale);
  v.state("gameData", gameData);
  v.state("playerStatus", playerStatus);
  v.method("OpenMenu", this, &MenuPosition::OpenMenu);
  v.method("ExitMenu", this, &MenuPosition::ExitMenu);
}

void MenuPosition::onFirstUpdate() {
  engine::Scene& s = scene();
  HeadSet = headTransform(s);
  vrInput = componentOnTagged<VRInput>(s, "Player");
  gameData = componentOnTagged<GameData>(s, GameData::kTag);
  playerStatus = componentOnTagged<PlayerStatus>(s, "Player");
  if (dontMove) return;
  // Starts at the head's own height plus any pitch, unlike hoverPoint, which takes its height from
  // the floor.
  if (const engine::Transform* head = HeadSet.get())
    transform().setPosition(head->position() + head->forward().normalized() * ForwardOffset);
}

engine::Vec3 MenuPosition::hoverPoint() const {
  const engine::Transform* head = HeadSet.get();
  if (!head) return transform().position();
  const engine::Vec3 f = head->forward().normalized();
  const engine::Transform* floor = head->parent() && head->parent()->parent() ? head->parent()->parent() : head->parent();
  const float floorY = floor ? floor->position().y : 0.0f;
  const engine::Vec3 h = head->position();
  // The forward vector is normalised in 3D, so pitch shortens the reach: looking 60 degrees down
  // with an offset of 2 puts the menu 1 m ahead.
  return {h.x + f.x * ForwardOffset, floorY + UpOffset, h.z + f.z * ForwardOffset};
}

void MenuPosition::follow(float dt) {
  const engine::Transform* head = HeadSet.get();
  if (!head) return;
  engine::Transform& t = transform();
  const engine::Vec3 target = hoverPoint();
  const engine::Vec3 d = target - t.position();
  const float distance = d.magnitude();
  if (distance > Limit) {
    // At 1 m, with Speed 0.1 and a step of 0.02 s, this moves 2 mm. Following ends once the
    // distance is within Limit, so the menu rests short of the hover point.
    t.setPosition(t.position() + d * (dt * Speed));
    if (distance > resetLimit) t.setPosition(target);
  }
  const engine::Vec3 away = t.position() - head->position();
  if (away.sqrMagnitude() > 1e-12f) t.setRotation(engine::Quat::lookRotation(away, engine::Vec3::up()));
}

void MenuPosition::openAndClose(float dt) {
  const bool pressed = vrInput && vrInput->menuOpen;
  const bool inZone = playerStatus && playerStatus->inMenuTriggerZone;
  if (pressed && !inputBlocked && !mainMenu && !inZone) {
    menuOpen = !menuOpen;
    inputBlocked = true;
  }
  // Tested on every step, so a menu opened through OpenMenu inside the zone shuts too.
  if (inZone && !mainMenu) menuOpen = false;
  if (!pressed) inputBlocked = false;

  // With openSpeed 1 and a step of 0.02 s, opening takes about 50 steps. The clamp lets scale
  // reach exactly 0, which the active test below relies on.
  scale = std::clamp(scale + (menuOpen ? openSpeed : -openSpeed) * dt, 0.0f, 1.0f);
  if (engine::Transform* s = scaler.get()) {
    s->setLocalScale({scale, scale, scale});
    s->gameObject().setActive(scale > 0.0f);
  }
}

void MenuPosition::onPhysicsStep() {
  const float dt = world().time().deltaTime();
  if (!dontMove) follow(dt);
  openAndClose(dt);
}
