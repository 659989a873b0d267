#pragma once
// A small world for grab scenarios: a floor, the player rig (root tagged "Player" with its body
// and VRInput, head, controller targets driven by the scripted XR device, two physical hands
// with trackers, PhysicalHand and ZovInteractor) and helpers that build grab objects the way
// the content templates do. Hands are scripted in tracking space (the rig root's frame); the
// rig root starts at the world origin.
#include "core/PositionTracker.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovInteractor.h"
#include "player/PhysicalHand.h"
#include "player/PlayerLayers.h"
#include "player/VRInput.h"
#include "player/XRPoseDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace grabtest {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;
using engine::XRHand;

inline constexpr float kH = 1.0f / 90.0f;
inline constexpr int kBodyLayer = kPlayerBodyLayer;  // the rig's own capsule
inline constexpr int kHandLayer = kPlayerHandLayer;  // physical hands (never meet the capsule)

struct HandState {
  Vec3 pos;
  float grip = 0;
  Quat rot = Quat::identity();
};

struct GrabWorld {
  engine::World world;
  engine::PhysicsWorld* physics = nullptr;
  engine::ScriptedXRDevice* device = nullptr;
  GameObject* player = nullptr;
  Rigidbody* playerBody = nullptr;
  VRInput* input = nullptr;
  Transform* leftHand = nullptr;  // controller targets
  Transform* rightHand = nullptr;
  GameObject* leftPhysical = nullptr;
  GameObject* rightPhysical = nullptr;
  ZovInteractor* interL = nullptr;
  ZovInteractor* interR = nullptr;
  HandState hands[2];
  double lastKey = 0;

  explicit GrabWorld(float playerMass = 60.0f) {
    world.time().setFixedDeltaTime(kH);
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    device = dev.get();
    world.addSystem<engine::XRSystem>(world, std::move(dev));
    physics = &world.addSystem<engine::PhysicsWorld>(world);
    configurePlayerLayers(*physics);

    GameObject& floor = world.scene().createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<engine::BoxCollider>().setSize({20, 1, 20});

    hands[0] = {{-0.2f, 1.0f, 0.3f}};
    hands[1] = {{0.2f, 1.0f, 0.3f}};
    keyAt(0.0);
    buildRig(playerMass);
  }

  void buildRig(float mass) {
    engine::Scene& s = world.scene();
    player = &s.createObject("Player");
    player->setTag("Player");
    player->setLayer(kBodyLayer);
    auto& capsule = player->addComponent<engine::CapsuleCollider>();
    capsule.setRadius(0.25f);
    capsule.setHeight(1.8f);
    capsule.setCenter({0, 0.9f, 0});
    playerBody = &player->addComponent<Rigidbody>();
    playerBody->setMass(mass);
    playerBody->setConstraints(engine::FreezeRotation);
    input = &player->addComponent<VRInput>();
    input->leftSource = XRHand::Left;
    input->rightSource = XRHand::Right;

    GameObject& head = s.createObject("Head", &player->transform());
    head.setTag("MainCamera");
    head.addComponent<XRPoseDriver>().source = XRPoseDriver::Source::Head;

    for (int side = 0; side < 2; ++side) {
      const bool left = side == 0;
      GameObject& target = s.createObject(left ? "LeftHand" : "RightHand", &player->transform());
      target.setTag(left ? "LeftHand" : "RightHand");
      target.addComponent<XRPoseDriver>().source = left ? XRPoseDriver::Source::LeftHand : XRPoseDriver::Source::RightHand;
      target.transform().setLocalPosition(hands[side].pos);

      GameObject& hand = s.createObject(left ? "LeftHandPhysical" : "RightHandPhysical", &player->transform());
      hand.setTag(left ? "LeftHandPhysical" : "RightHandPhysical");
      hand.setLayer(kHandLayer);
      hand.transform().setLocalPosition(hands[side].pos);
      auto& sphere = hand.addComponent<engine::SphereCollider>();
      sphere.setRadius(0.045f);
      auto& body = hand.addComponent<Rigidbody>();
      body.setMass(1.0f);
      body.setUseGravity(false);
      auto& pt = hand.addComponent<PositionTracker>();
      pt.TransTarget = &target.transform();
      pt.PositionProportional = 800;
      pt.PositionDerivative = 60;
      pt.Tensor = 0.05f;
      auto& ph = hand.addComponent<PhysicalHand>();
      ph.left = left;
      auto& inter = hand.addComponent<ZovInteractor>();
      inter.colliders.emplace_back(&sphere);
      (left ? leftHand : rightHand) = &target.transform();
      (left ? leftPhysical : rightPhysical) = &hand;
      (left ? interL : interR) = &inter;
    }
  }

  double now() const { return world.time().realtimeSinceStartup(); }

  // Appends a timeline key at time t (not before the last key) with the current hand states.
  void keyAt(double t) {
    if (t < lastKey) t = lastKey;
    lastKey = t;
    const HandState l = hands[0], r = hands[1];
    device->timeline().addKey(t, [&](engine::TimelineFrame& f) {
      f.xr.hands[0].pose.position = l.pos;
      f.xr.hands[0].pose.rotation = l.rot;
      f.xr.hands[0].grip = l.grip;
      f.xr.hands[1].pose.position = r.pos;
      f.xr.hands[1].pose.rotation = r.rot;
      f.xr.hands[1].grip = r.grip;
    });
  }
  // Holds the current state from now, then moves hand `side` to pos with grip over `seconds`.
  void move(int side, const Vec3& pos, float grip, double seconds) {
    keyAt(now());
    hands[side].pos = pos;
    hands[side].grip = grip;
    keyAt(now() + seconds);
  }
  void moveBoth(const Vec3& l, float gl, const Vec3& r, float gr, double seconds) {
    keyAt(now());
    hands[0].pos = l;
    hands[0].grip = gl;
    hands[1].pos = r;
    hands[1].grip = gr;
    keyAt(now() + seconds);
  }
  void setGrip(int side, float grip) { move(side, hands[side].pos, grip, 0.0); }

  // Brings hand `side` down onto `spot` (world) from 20 cm above and lets it settle (0.8 s).
  void touchFromAbove(int side, const Vec3& spot) {
    move(side, toTracking(spot + Vec3{0, 0.2f, 0}), 0, 0.3);
    run(0.3);
    move(side, toTracking(spot), 0, 0.3);
    run(0.5);
  }

  // One frame of one physics step.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kH);
  }
  void run(double seconds) { step(static_cast<int>(seconds / kH + 0.5)); }
  // Steps until pred() holds (checked after each frame); false after maxSeconds.
  bool runUntil(const std::function<bool()>& pred, double maxSeconds) {
    const int n = static_cast<int>(maxSeconds / kH + 0.5);
    for (int i = 0; i < n; ++i) {
      step();
      if (pred()) return true;
    }
    return false;
  }

  // Tracking space to world (the rig root may have moved).
  Vec3 toWorld(const Vec3& tracking) const { return player->transform().transformPoint(tracking); }
  Vec3 toTracking(const Vec3& world) const { return player->transform().inverseTransformPoint(world); }

  struct GrabObject {
    GameObject* object;
    Rigidbody* body;
    ZovGrabInteractable* grab;
  };
  // A box with a solid collider of `size`, a trigger volume 8 cm larger all round and a
  // grabbable with the given tracker gains (the content templates' shape).
  GrabObject box(const std::string& name, const Vec3& worldPos, const Vec3& size, float mass,
                 float p = 500, float d = 50) {
    GameObject& g = world.scene().createObject(name);
    g.transform().setPosition(worldPos);
    g.addComponent<engine::BoxCollider>().setSize(size);
    auto& trigger = g.addComponent<engine::BoxCollider>();
    trigger.setSize(size + Vec3{0.08f, 0.08f, 0.08f});
    trigger.setIsTrigger(true);
    auto& body = g.addComponent<Rigidbody>();
    body.setMass(mass);
    auto& grab = g.addComponent<ZovGrabInteractable>();
    grab.tuning = PDTuning(p, d, 1.0f, 0.1f);
    return {&g, &body, &grab};
  }
  // A wall (static box) centred at worldPos.
  GameObject& wall(const Vec3& worldPos, const Vec3& size) {
    GameObject& g = world.scene().createObject("Wall");
    g.transform().setPosition(worldPos);
    g.addComponent<engine::BoxCollider>().setSize(size);
    return g;
  }

  // Haptic pulses sent to one side since the last clear.
  std::vector<engine::HapticPulse> pulses(XRHand hand) const {
    std::vector<engine::HapticPulse> out;
    for (const auto& p : device->pulses())
      if (p.hand == hand) out.push_back(p);
    return out;
  }
};

}  // namespace grabtest
