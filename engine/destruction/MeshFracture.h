#pragma once
// MeshFracture: a prop authored in pieces that breaks apart once enough damage has reached it.
// The intact look is the object itself (its renderers and colliders); the broken look is the
// children of a hidden child, `pieces` (an inactive object, found by the name "Pieces" when not
// set). Weapons initialise the component and hand it damage with an amount, a world point and a
// radius; once the damage taken reaches `damageThreshold` the pieces leave the prop at their
// authored world poses as free rigid bodies (each `pieceMass` kg), carrying the prop's velocity
// plus `breakSpeed` m/s away from the damage point, and the intact object is destroyed at the
// end of the frame. OnBroken runs once, right after the pieces are out.
//
// Damage is ignored before initialize(), after the break, and when it is not a finite positive
// amount. A prop without pieces still breaks (it is simply removed).
#include "engine/math/Vec3.h"
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace engine {

class Collider;

class MeshFracture final : public Component {
  ZOV_COMPONENT(MeshFracture)
 public:
  static constexpr const char* kPiecesName = "Pieces";

  void visit(FieldVisitor& v) override;
  std::string checkFields() const override;

  // Prepares the component (finds `pieces`); repeated calls change nothing.
  void initialize();
  // Damage of `amount` at world `point` spreading over `radius` m, through `collider` (the
  // struck collider, may be null). Breaks the prop when the total reaches the threshold.
  void applyDamage(float amount, const Vec3& point, float radius, Collider* collider);

  // --- settings ---
  float damageThreshold = 30;  // total damage that breaks the prop
  float pieceMass = 0.25f;     // kg, for pieces without a body of their own
  float breakSpeed = 1.5f;     // m/s away from the damage point
  Ref<GameObject> pieces;      // inactive child whose children are the pieces
  EventList OnBroken;
  // --- state ---
  bool initialized = false;
  float damage = 0;    // taken so far
  bool broken = false;
  Vec3 lastPoint;      // where the last damage struck (world, m)

 private:
  void breakApart(const Vec3& point);
};

}  // namespace engine
