#pragma once
// HandRef: the finger bones of one hand of a humanoid animator. Fingers are kept in the order
// index, middle, ring, little, thumb; each is the proximal bone mapped by the animator, its
// first child (middle) and that one's first child (distal).
//
// A hand whose animator lacks a finger keeps an absent entry in that finger's place (see
// PhysicsFinger::present), so entry i is always the same finger of every hand.
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "engine/animation/HumanBone.h"
#include "game/GameEnums.h"
#include "player/PhysicsFinger.h"

#include <vector>

namespace engine {
class Animator;
class Log;
}  // namespace engine

class HandRef {
 public:
  HandRef() = default;
  // Without an animator: logs "Animator Invalid" to `log` (when given) and has no fingers.
  // tuning null: the fingers are only read (a grip zone's posed hand), never stepped.
  HandRef(engine::Animator* animator, HandSide handside, const FingerTuning* tuning, engine::Log* log);

  // Adds the five fingers of that side and takes `hand`; any other side adds nothing. Then
  // marks the hand valid.
  void Init(engine::Animator& animator, HandSide handside, const FingerTuning* tuning);
  // Adds the finger whose proximal bone is `bone` (absent when a bone is missing).
  void InitFinger(engine::HumanBone bone, engine::Animator& animator, const FingerTuning* tuning);

  void visit(engine::FieldVisitor& v);

  bool isValid = false;
  engine::Ref<engine::Transform> hand;  // the hand bone (a zone sets its posed hand root here)
  std::vector<PhysicsFinger> fingers;
};
