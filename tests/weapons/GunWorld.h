#pragma once
// A grab world with a gun built the way the content templates build one: a 0.9 kg body with a
// solid box and a grab volume, a grip zone (ZovIKZone) the right hand takes by a forced grab,
// a barrel at the front, a slide that kicks, an ejection port, a magazine record and an audio
// source. Sounds are recorded by a backend, so a test can tell shots from clicks; effect and
// case templates live under an inactive holder, one per impact entry and two for blood.
#include "../engine/audio/AudioTestSupport.h"
#include "../interaction/grab/GrabWorld.h"

#include "content/ProceduralSounds.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioComponents.h"
#include "engine/destruction/DestructionComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "weapons/WeaponComponents.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/ParticleSystem.h"
#include "interaction/ZovIKZone.h"
#include "weapons/DestroyAfter.h"
#include "weapons/Gun.h"
#include "weapons/GunAnimation.h"
#include "weapons/GunMagazine.h"
#include "weapons/ParticleEffectsImpact.h"

#include <algorithm>
#include <string>

namespace guntest {

using namespace grabtest;

inline constexpr const char* kShotClip = "gunshot";
inline constexpr const char* kClickClip = "click";

struct GunRig {
  GameObject* object = nullptr;
  Rigidbody* body = nullptr;
  ZovGrabInteractable* grab = nullptr;
  ZovIKZone* zone = nullptr;
  Gun* gun = nullptr;
  GunAnimation* anim = nullptr;
  GunMagazine* mag = nullptr;
  Transform* barrel = nullptr;
  Transform* slide = nullptr;
};

struct GunWorld : GrabWorld {
  audiotest::RecordingBackend* sound = nullptr;
  GameObject* templates = nullptr;  // inactive holder of the templates below
  GameObject* caseTemplate = nullptr;
  ParticleEffectsImpact* effects = nullptr;

  GunWorld() {
    auto& audio = world.addSystem<engine::AudioSystem>(world);
    registerProceduralSounds(audio.assets());
    auto backend = std::make_unique<audiotest::RecordingBackend>();
    sound = backend.get();
    audio.setBackend(std::move(backend));
    // Copies (cases, effects) are made through the loader's registry.
    engine::ComponentRegistry& r = world.addSystem<engine::Assets>(world, "content").registry();
    engine::registerPhysicsComponents(r);
    engine::registerRenderComponents(r);
    engine::registerAudioComponents(r);
    engine::registerDestructionComponents(r);
    registerWeaponComponents(r);

    engine::Scene& s = world.scene();
    templates = &s.createObject("Templates");
    templates->setActive(false);
    caseTemplate = &s.createObject("Case", &templates->transform());
    caseTemplate->addComponent<engine::BoxCollider>().setSize({0.01f, 0.01f, 0.02f});
    caseTemplate->addComponent<Rigidbody>().setMass(0.01f);
    caseTemplate->addComponent<DestroyAfter>().lifetime = 3;
    GameObject& fx = s.createObject("Effects", &templates->transform());
    effects = &fx.addComponent<ParticleEffectsImpact>();
    for (int i = 0; i < 6; ++i) effects->impactPrefabs.prefabs.emplace_back(&effect("Impact" + std::to_string(i)));
    for (int i = 0; i < 2; ++i) effects->bloodPrefabs.prefabs.emplace_back(&effect("Blood" + std::to_string(i)));
  }

  GameObject& effect(const std::string& name) {
    GameObject& e = world.scene().createObject(name, &templates->transform());
    auto& p = e.addComponent<engine::ParticleSystem>();
    p.loop = false;
    p.duration = 0.2f;
    p.burstCount = 10;
    p.emissionRate = 0;
    return e;
  }

  // A gun at worldPos pointing along +z; rounds in its magazine (-1: no magazine).
  GunRig buildGun(const Vec3& worldPos, int rounds, bool automatic = false, float rate = 0.5f) {
    engine::Scene& s = world.scene();
    GunRig r;
    r.object = &s.createObject("Gun");
    r.object->transform().setPosition(worldPos);
    auto& solid = r.object->addComponent<engine::BoxCollider>();
    solid.setSize({0.03f, 0.12f, 0.2f});
    auto& volume = r.object->addComponent<engine::BoxCollider>();
    volume.setSize({0.11f, 0.18f, 0.26f});
    volume.setIsTrigger(true);
    r.body = &r.object->addComponent<Rigidbody>();
    r.body->setMass(0.9f);
    r.grab = &r.object->addComponent<ZovGrabInteractable>();
    r.grab->tuning = PDTuning(500, 50, 1.0f, 0.1f);

    GameObject& grip = s.createObject("GripZone", &r.object->transform());
    grip.transform().setLocalPosition({0, -0.04f, -0.03f});
    auto& gripVolume = grip.addComponent<engine::BoxCollider>();
    gripVolume.setSize({0.1f, 0.14f, 0.1f});
    gripVolume.setIsTrigger(true);
    r.zone = &grip.addComponent<ZovIKZone>();
    r.zone->leftIKHandRoot = &s.createObject("Left", &grip.transform()).transform();
    r.zone->rightIKHandRoot = &s.createObject("Right", &grip.transform()).transform();
    r.grab->forceGrabIKZone = r.zone;

    r.barrel = &s.createObject("Barrel", &r.object->transform()).transform();
    r.barrel->setLocalPosition({0, 0.02f, 0.14f});
    r.slide = &s.createObject("Slide", &r.object->transform()).transform();
    r.slide->setLocalPosition({0, 0.05f, 0});
    Transform& port = s.createObject("CaseExit", &r.object->transform()).transform();
    port.setLocalPositionAndRotation({0.03f, 0.05f, 0}, Quat::euler(0, 90, 0));

    auto& source = r.object->addComponent<engine::AudioSource>();
    source.playOnAwake = false;
    r.anim = &r.object->addComponent<GunAnimation>();
    r.anim->source = &source;
    r.anim->shot = kShotClip;
    r.anim->outOfAmmo = kClickClip;
    r.anim->exitLinear = r.slide;
    r.anim->linearOffset = {0, 0, -0.03f};
    r.anim->caseExit = &port;
    r.anim->bullletCase = caseTemplate;
    r.anim->bullet = caseTemplate;
    r.anim->impactEffects = effects;

    r.gun = &r.object->addComponent<Gun>();
    r.gun->automatic = automatic;
    r.gun->automaticFireRate = rate;
    r.gun->triggerZone = r.zone;
    r.gun->barrel = r.barrel;
    r.gun->hitLayer = ~((1 << kHandLayer) | (1 << kBodyLayer));
    if (rounds >= 0) {
      GameObject& m = s.createObject("Magazine", &r.object->transform());
      r.mag = &m.addComponent<GunMagazine>();
      r.mag->rounds = rounds;
      r.gun->magizine = r.mag;
    }
    return r;
  }

  // A gun fixed in space (kinematic: recoil moves nothing), for the hit tests.
  GunRig benchGun(const Vec3& worldPos, int rounds = 10) {
    GunRig r = buildGun(worldPos, rounds);
    r.body->setIsKinematic(true);
    return r;
  }

  // The right hand takes the gun's grip (a forced grab into the grip zone, as holsters and
  // spawners do); true once the zone serves the right hand.
  bool holdRight(GunRig& r) {
    r.object->transform().setPosition(toWorld(hands[1].pos) + Vec3{0, 0.04f, 0.03f});
    setGrip(1, 1.0f);
    step();
    r.grab->forcedRight = true;
    const bool held = runUntil([&] { return r.zone->selectedRight && r.zone->isSelected; }, 0.5);
    run(0.5);  // settle in the hand
    return held;
  }

  // Holds `side`'s trigger axis at v for the next frame (keys at now and one frame on).
  void trigger(int side, float v) {
    const double t = std::max(now(), lastKey);
    for (double at : {t, t + kH})
      device->timeline().addKey(at, [&](engine::TimelineFrame& f) { f.xr.hands[side].trigger = v; });
    lastKey = t + kH;
  }

  int voices(const std::string& clip) const {
    return static_cast<int>(std::count_if(sound->voices.begin(), sound->voices.end(),
                                          [&](const auto& v) { return v.second.clip == clip; }));
  }
};

}  // namespace guntest
