#pragma once
// HumanoidCharacter: builds a character's body from the procedural humanoid when its object is
// created, so the character template (templates/NPCCharacter.json) is plain data that scenes,
// spawn menus and instantiate() copy: {"template": "NPCCharacter"}, with the height overridden
// on the root like any root field:
//   {"name": "Tall", "template": "NPCCharacter", "components": [{"type": "HumanoidCharacter", "height": 1.9}]}
//
// On creation, unless the models are there already (a copy of a live character keeps its own):
//   - "animated": the animated humanoid (animator, skin) and "physical": its ragdoll, both for
//     the avatar nearest `height` (one of the eight, 1.55 m to 1.90 m) and lowered so the feet
//     rest `footClearance` above the bottom of the locomotion sphere;
//   - every solid piece of the physical model gets a trigger copy 3 cm larger all round on a
//     "GrabVolume" child of its object, on the grab layer (ragdoll/CharacterLayers.h): the hands
//     find grabbable bones by these triggers, and nothing else meets them;
//   - ZovActiveRagdollCreator assembles the rig (ZovActiveRagdollPhysics, "LocoMotionSphere",
//     the hips joint, the upright tracker) with the masses and gains below;
//   - every body bone is listed as a hit target, and a LocoMotionSphereAnimator on this object
//     reads the sphere into the walk parameters;
//   - a CombatAnimator on the animated model's object (the animator's IK pass reaches only
//     components there), with its IK targets (0.5 m before the chest, where a brain's
//     shootingTarget then takes them), elbow hints and guard positions as children of that
//     object, scaled with the height;
//   - eyes: an "EyeMaterial" (checker texture) shared by two small spheres on the animated
//     model's head bone, scrolled by an EyeAnimation at `eyeSpeed`. They ride the animated head
//     because the face is the skin's: a mesh renderer below a physical bone would stand in for
//     that bone's collider shape in the viewer and hide the head;
//   - `bloodDecals` flat red discs ("BloodDecal", BloodOnStart) just above the ground the
//     sphere stands on, around the feet: they leave the character at its first update, lie flat
//     and are gone 10 s later;
//   - with `fists`, a BoxingHand on each physical hand bone (brawlers, gunmen, zombies).
// CommonNPCTriggers and the brain are the template's own components.
#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"

class HumanoidCharacter final : public engine::Component {
  ZOV_COMPONENT(HumanoidCharacter)
 public:
  // Tunings of the template (designer data): bone trackers and the upright tracker.
  static constexpr float kBonePositionProportional = 0, kBonePositionDerivative = 0;
  static constexpr float kBoneRotationProportional = 5, kBoneRotationDerivative = 0.1f;
  static constexpr float kUprightRotationProportional = 200, kUprightRotationDerivative = 8;
  static constexpr float kMainMass = 10;    // kg, the main body
  // kg m^2 about each axis: the upright tracker damps the main body explicitly, which is stable
  // only while its damping (D per degree/s) over this inertia stays well under one per step.
  static constexpr float kMainInertia = 20;
  static constexpr float kSphereMass = 10;  // kg
  // 1/s: rolling resistance, so a character nobody steers comes to rest instead of coasting on
  // (a brain sets the sphere's spin every step while it walks).
  static constexpr float kSphereAngularDrag = 4;
  static constexpr float kTwinAlpha = 0.25f;       // opacity of the animated twin's skin
  static constexpr float kTriggerMargin = 0.03f;  // m added all round to each trigger copy
  static constexpr const char* kGrabVolumeName = "GrabVolume";

  void visit(engine::FieldVisitor& v) override;
  void onCreate() override;

  float height = 1.8f;           // m; the nearest of the eight avatars (1.55..1.90) is built
  float footClearance = 0.02f;   // m between the soles and the ground the sphere stands on
  engine::Vec2 eyeSpeed{0.25f, 0};  // texture units per second the eye texture scrolls
  int bloodDecals = 2;              // decals laid at creation, 0..kMaxBloodDecals
  bool fists = false;               // the physical hand bones hurt the player (BoxingHand)

  static constexpr int kMaxBloodDecals = 4;
};
