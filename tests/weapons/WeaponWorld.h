#pragma once
// A bare world for weapon tests: physics with a settable step and gravity, one frame per physics
// step, the component registry that spawning copies needs, and builders for the shapes the weapon templates use (a knife, an axe, target boxes).
#include "core/CoreComponents.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "interaction/InteractionComponents.h"
#include "npc/NPCDamageComponents.h"
#include "weapons/WeaponComponents.h"
#include "weapons/ZovKnifePhysics.h"
#include "weapons/ZovKnifeTrigger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace weapontest {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

inline constexpr float kStep = 1.0f / 90.0f;

struct WeaponWorld {
  engine::World world;
  engine::PhysicsWorld* physics = nullptr;
  float h = kStep;

  explicit WeaponWorld(float step = kStep, bool gravity = false) : h(step) {
    world.time().setFixedDeltaTime(step);
    physics = &world.addSystem<engine::PhysicsWorld>(world);
    if (!gravity) physics->setGravity({0, 0, 0});
    engine::ComponentRegistry& r = world.addSystem<engine::Assets>(world, "content").registry();
    engine::registerPhysicsComponents(r);
    engine::registerAudioComponents(r);
    engine::registerRenderComponents(r);
    registerCoreComponents(r);
    registerInteractionComponents(r);
    registerNPCDamageComponents(r);
    registerWeaponComponents(r);
  }
  engine::Scene& scene() { return world.scene(); }
  // One frame of exactly one physics step.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(h);
  }
  void run(double seconds) { step(static_cast<int>(seconds / h + 0.5)); }

  // An object to spawn copies of, kept (as templates are) under an inactive holder: the copies
  // are active.
  GameObject& prefab(const std::string& name) {
    if (!prefabs_) {
      prefabs_ = &scene().createObject("Prefabs");
      prefabs_->setActive(false);
    }
    return scene().createObject(name, &prefabs_->transform());
  }

  // A box at pos: dynamic with the given mass, or static when mass <= 0.
  GameObject& box(const std::string& name, const Vec3& pos, const Vec3& size, float mass, int layer = 0) {
    GameObject& g = scene().createObject(name);
    g.setLayer(layer);
    g.transform().setPosition(pos);
    g.addComponent<engine::BoxCollider>().setSize(size);
    if (mass > 0) g.addComponent<Rigidbody>().setMass(mass);
    return g;
  }

 private:
  GameObject* prefabs_ = nullptr;
};

// A knife along +z from its origin: a solid blade to z = 0.16 m, the blade volume to 0.18 m and
// the tip volume (a 12 mm sphere at 0.2 m) ahead of both, as in the knife template.
struct Knife {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  ZovKnifePhysics* physics = nullptr;
  engine::BoxCollider* blade = nullptr;
  ZovKnifeTrigger* tipTrigger = nullptr;
};

inline Knife makeKnife(WeaponWorld& w, const Vec3& pos, int mask) {
  Knife k;
  engine::Scene& s = w.scene();
  k.root = &s.createObject("Knife");
  k.root->transform().setPosition(pos);
  k.blade = &k.root->addComponent<engine::BoxCollider>();
  k.blade->setCenter({0, 0, 0.03f});
  k.blade->setSize({0.01f, 0.03f, 0.26f});
  k.body = &k.root->addComponent<Rigidbody>();
  k.body->setMass(0.3f);
  k.physics = &k.root->addComponent<ZovKnifePhysics>();
  k.physics->layerMask = mask;
  k.physics->bladeColliders.emplace_back(k.blade);

  GameObject& bladeVol = s.createObject("Blade", &k.root->transform());
  bladeVol.transform().setLocalPosition({0, 0, 0.1f});
  auto& bv = bladeVol.addComponent<engine::BoxCollider>();
  bv.setSize({0.008f, 0.02f, 0.16f});
  bv.setIsTrigger(true);
  auto& bt = bladeVol.addComponent<ZovKnifeTrigger>();
  bt.knife = true;
  bt.knifePhysics = k.physics;

  GameObject& tip = s.createObject("Tip", &k.root->transform());
  tip.transform().setLocalPosition({0, 0, 0.2f});
  auto& ts = tip.addComponent<engine::SphereCollider>();
  ts.setRadius(0.012f);
  ts.setIsTrigger(true);
  k.tipTrigger = &tip.addComponent<ZovKnifeTrigger>();
  k.tipTrigger->tip = true;
  k.tipTrigger->knifePhysics = k.physics;
  k.physics->tip = &tip.transform();
  return k;
}

}  // namespace weapontest
