#pragma once
// GunAnimation: the visible and audible side of a gun. A shot kicks the slide or bolt (exitRot
// by rotation, exitLinear by translation), flashes the muzzle, plays the shot and throws out a
// spent case; working the handle with a cartridge chambered throws out the live cartridge; a
// dry pull clicks; a hit spawns the effect of the struck surface. Every frame the kicked parts
// ease back to their rest pose, recorded on first update.
//
// Impact by the layer of the struck object (the body's, else the collider's):
//   7: impactPrefabs[1], 8: impactPrefabs[0], 9: impactPrefabs[5] - at the hit point, forward
//      along the hit normal, parented to the struck object (it travels with a moving target),
//      destroyed after kSurfaceEffectLife;
//   10 (character bodies): a random bloodPrefabs entry at the hit point, unrotated, without
//      parent, destroyed after kBloodEffectLife;
//   any other layer: nothing.
// Thrown cases and cartridges are not destroyed here (their templates carry their lifetime).
#include "engine/audio/AudioSource.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <string>

class ParticleEffectsImpact;

class GunAnimation final : public engine::Component {
  ZOV_COMPONENT(GunAnimation)
 public:
  static constexpr int kMetalLayer = 7;
  static constexpr int kSandLayer = 8;
  static constexpr int kWoodLayer = 9;
  static constexpr int kCharacterBodyLayer = 10;
  static constexpr float kSurfaceEffectLife = 2.0f;  // s
  static constexpr float kBloodEffectLife = 10.0f;   // s

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // A cartridge was fired: flash, shot sound, kick, spent case.
  void BulletShot();
  // A live cartridge was ejected by the handle: kick and the cartridge thrown out.
  void BulletPopped();
  // A dry trigger pull.
  void OutOfAmmoShot();
  // The shot struck something: the surface effect by layer (see above).
  void Impact(const engine::RaycastHit& hit);

  // --- fields, in declaration order ---
  engine::Ref<engine::AudioSource> source;
  std::string shot;        // clip of a shot (content name)
  std::string outOfAmmo;   // clip of a dry click
  engine::Ref<engine::Transform> exitRot;     // kicks by rotation (optional)
  engine::Ref<engine::Transform> exitLinear;  // kicks by translation
  engine::Ref<engine::Transform> caseExit;    // ejection port; its forward is the ejection direction
  engine::Ref<engine::GameObject> bullet;      // live cartridge template
  engine::Ref<engine::GameObject> bullletCase;  // spent case template (optional)
  engine::Ref<engine::GameObject> muzzleFlash;  // flash effect object (optional)
  engine::Ref<ParticleEffectsImpact> impactEffects;
  engine::Vec3 rotOffset;      // degrees, Euler kick of exitRot
  float rotSpeed = 5;          // fraction of the way back per second
  engine::Vec3 linearOffset;   // m, kick of exitLinear
  float linearSpeed = 5;       // fraction of the way back per second
  engine::Quat startRot;       // rest local rotation of exitRot
  engine::Vec3 startPos;       // rest local position of exitLinear

 private:
  // Steps (3) to (5) of a shot: kick both parts and throw a copy of `thrown` out of the port.
  void kickAndEject(engine::GameObject* thrown);
};
