#pragma once
// RechargingHandle: a gun's charging handle, a small rigid body child of the gun whose travel
// along its own forward axis is confined by the scene (a slide joint). A PD spring pushes it
// towards offset m beyond its rest position on each local axis (only the forward component is
// used), so it rests against the front stop. A stroke counts when the handle is pulled more than
// `max` from rest and then comes back within `min`: the gun ejects what is chambered and chambers
// the next cartridge (Gun::RechargingHandlePulled), and the rack sound plays once. Letting it go
// halfway does nothing. While a hand holds the handle the gun neither fires nor clicks.
//
// Per physics step the spring force goes to the handle and a tenth of it, reversed, to the gun
// at the handle's position (the hand feels the gun pulled along).
// The spring is a force computed once per step, not solved with the body: with derivative x
// step / mass above about 2 it overshoots more each step and diverges (the default 500/50 need
// at least about 0.3 kg at 90 Hz). A light handle takes lower gains; the shipped ones weigh
// 0.1 kg with 150/10 and a 1 cm offset, since the default 0.2 m offset leaves the spring
// pushing the held gun forward with offset x proportional x 0.9 N at rest.
// Units: metres, newtons, seconds.
#include "core/PDController.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Rigidbody;
}
class Gun;
class ZovGrabInteractable;

class RechargingHandle final : public engine::Component {
  ZOV_COMPONENT(RechargingHandle)
 public:
  static constexpr float kGunReaction = 0.1f;  // share of the spring force the gun takes back

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onPhysicsStep() override;

  // --- fields, in declaration order ---
  float offset = 0.2f;        // m: spring target beyond rest, on each local axis
  float max = 0.05f;          // m from rest that counts as fully back
  float min = 0.02f;          // m from rest that counts as returned
  float proportional = 500;   // PD gain on position
  float derivative = 50;      // PD gain on rate
  engine::Ref<Gun> gun;       // found on the parent if not set
  PDController controller;    // the spring
  PDController derivativeController;  // kept beside the spring; unused
  engine::Ref<engine::Rigidbody> rigid;        // the handle's body
  engine::Ref<engine::Rigidbody> parentRigid;  // the gun's body
  engine::Vec3 attachedForce;  // N: spring force of the last physics step (world)
  engine::Vec3 localStartPos;  // rest position in the gun's space, recorded on first update
  engine::Vec3 error;          // last spring error (m, gun's space)
  bool atRest = false;         // within min of rest
  bool atMaxPulled = false;    // pulled beyond max since the last return
  engine::Ref<ZovGrabInteractable> zovGrab;  // the handle's grab component

 private:
  // Distance from rest in the gun's space (m).
  float pulled() const;
};
