#pragma once
// AnimatedHand: one hand's fingers. Input sets the five target angles (UpdateHand); finger
// physics steps them and computes the physics pose (UpdateFingerPhysics, per physics step);
// the per-frame step blends from the physics pose to a source pose — a grip zone's posed
// hand, while one serves this hand — over swapTime seconds either way, and writes the blend
// into the bones (ApplyHandPose, also after animation so the fingers override clips).
//
// The source pose is a snapshot, taken once each time a source appears. Fingers keep their
// angle and velocity meanwhile, so when the source goes the hand fades back into the physics
// pose it has been computing all along.
#include "engine/scene/Ref.h"
#include "game/GameEnums.h"
#include "player/FingerTuning.h"
#include "player/HandRef.h"
#include "player/Handpose.h"

namespace engine {
class Animator;
class Log;
class PhysicsWorld;
}  // namespace engine

class AnimatedHand {
 public:
  AnimatedHand() = default;
  // targetHand = HandRef(animator, handside, tun); the three poses start empty (zero).
  AnimatedHand(engine::Animator* animator, HandSide handside, const FingerTuning* tun, engine::Log* log);

  // Sets every finger active and its target angle from the controller (angleFactor F deg):
  // index F trigger; middle F trigger 0.25 and ring F trigger 0.1 while grip < 0.2, else F grip;
  // little F grip; thumb 0.3 F while primary is held, else 0.
  void UpdateHand(float trigger, float grip, bool primary);
  // Per frame, dt seconds: snapshot a newly appeared source, move the weight by dt / swapTime
  // towards 1 (source set) or 0 (none), clamp it into [0, 1], blend and apply.
  void Update(float dt);
  // Per physics step of h seconds: steps every finger and stores its rotations as entry i of
  // handposePhysics.
  void UpdateFingerPhysics(engine::PhysicsWorld* physics, float h);
  // Writes handposeApplied into the bones of targetHand (entries without a rotation are kept).
  void ApplyHandPose();

  // The current local rotations of handref's fingers (absent fingers stay zero).
  static Handpose HandRefToHandPose(const HandRef& handref);
  // Each joint spherically interpolated from pose1 to pose2 by weight (clamped to [0, 1]);
  // weight 0 gives pose1 exactly and weight 1 pose2 exactly. An entry that is zero in one pose
  // takes the other pose's rotation, so a missing finger keeps what the other pose has.
  static Handpose InterpolateHandpose(const Handpose& pose1, const Handpose& pose2, float weight);

  // Source pose: the zone's posed hand, or null. The HandRef must outlive its use here (a zone
  // clears it when it lets go or is destroyed).
  void setSourceHand(const HandRef* source) { sourceHand = source; }

  void visit(engine::FieldVisitor& v);

  bool handposeAvailable = false;   // a source pose has been captured and is being blended in
  float sourceHandposeWeight = 0;   // 0..1
  float swapTime = 0.05f;           // s, a full blend in or out
  const FingerTuning* tuning = nullptr;
  HandRef targetHand;
  const HandRef* sourceHand = nullptr;
  Handpose handposePhysics;
  Handpose handposeSource;
  Handpose handposeApplied;
};
