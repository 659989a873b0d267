#pragma once
// A world for character-body tests: physics, animation with the humanoid's assets, the content
// folder with every component type a character template uses, a floor, and helpers that spawn
// the character template and step the world one physics step per frame.
#include "content/HumanoidAssets.h"
#include "content/HumanoidCharacter.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "core/PositionTracker.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/World.h"
#include "interaction/InteractionComponents.h"
#include "npc/CommonNPCTriggers.h"
#include "npc/NPCComponents.h"
#include "npc/NPCDamageComponents.h"
#include "player/PlayerComponents.h"
#include "ragdoll/CharacterLayers.h"
#include "ragdoll/NPCBodyComponents.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"
#include "weapons/WeaponComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace chartest {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

inline constexpr float kStep = 1.0f / 90.0f;

inline std::filesystem::path contentDir() {
  const char* env = std::getenv("ZOV_CONTENT_DIR");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path("content");
}

// Registers everything a character needs on a world that already has its physics (and, for
// grab scenarios, its XR device).
inline engine::Assets& addCharacterSystems(engine::World& world) {
  if (auto* physics = engine::PhysicsWorld::get(world)) configureCharacterLayers(*physics);
  registerHumanoidAssets(engine::AnimationSystem::of(world).assets());
  world.addSystem<engine::AudioSystem>(world);
  engine::Assets& assets = world.addSystem<engine::Assets>(world, contentDir());
  engine::ComponentRegistry& r = assets.registry();
  engine::registerPhysicsComponents(r);
  engine::registerAnimationComponents(r);
  engine::registerAudioComponents(r);
  engine::registerRenderComponents(r);
  registerCoreComponents(r);
  registerPlayerComponents(r);
  registerInteractionComponents(r);
  registerNPCBodyComponents(r);
  registerNPCComponents(r);
  registerNPCDamageComponents(r);
  registerHumanoidComponents(r);
  registerWeaponComponents(r);  // the gunman's pistol
  return assets;
}

// Tilt of an object's up axis from the world's (degrees).
inline float tiltOf(const Transform& t) {
  const float c = std::clamp(engine::dot(t.up(), Vec3::up()), -1.0f, 1.0f);
  return std::acos(c) * 57.29578f;
}

struct CharacterWorld {
  engine::World world;
  engine::PhysicsWorld* physics = nullptr;
  engine::Assets* assets = nullptr;

  CharacterWorld() {
    world.time().setFixedDeltaTime(kStep);
    physics = &world.addSystem<engine::PhysicsWorld>(world);
    assets = &addCharacterSystems(world);
    GameObject& floor = world.scene().createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<engine::BoxCollider>().setSize({40, 1, 40});
  }

  // A copy of the character template standing on the floor at (x, z); null on failure.
  GameObject* spawnCharacter(float x = 0, float z = 0, float height = 1.8f) {
    GameObject* t = assets->templateObject("NPCCharacter");
    if (!t) return nullptr;
    if (auto* c = t->getComponent<HumanoidCharacter>()) c->height = height;
    // The sphere's bottom is 0.2 m below the main object's origin.
    return &engine::instantiate(*t, {x, 0.2f, z}, Quat::identity());
  }

  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
  }
  void run(double seconds) { step(static_cast<int>(seconds / kStep + 0.5)); }
};

inline ZovActiveRagdollPhysics& bodyOf(GameObject& character) {
  ZovActiveRagdollPhysics* b = character.getComponent<ZovActiveRagdollPhysics>();
  EXPECT_NE(b, nullptr);
  return *b;
}

inline Rigidbody& sphereOf(GameObject& character) {
  Transform* s = character.transform().find("LocoMotionSphere");
  EXPECT_NE(s, nullptr);
  return *s->gameObject().getComponent<Rigidbody>();
}

}  // namespace chartest
