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

}  // namespace weapontest
