/*
 * Carries a magazine through three states: hovering, sliding on a rail and seated. The trigger
 * callbacks choose the candidate, and onUpdate moves it on: alignment puts it on the rail,
 * WhileMagSliding seats it or lets it go, and the gun's eject request drops it. hoveringMag holds
 * a candidate and mag an accepted magazine; taken covers rail and seat, snapped the seat alone,
 * and cJoint exists while sliding. The magazine's own taken flag keeps other wells from claiming
 * it. Code that releases a magazine must undo the parent, flags and ignored collisions while mag
 * still points to it.
 */
#include "weapons/MagazineSnapZone.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovWeaponTwoHandHelper.h"
#include "weapons/Gun.h"
#include "weapons/GunMagazine.h"

using engine::ConfigurableJointMotion;
using engine::GameObject;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

void MagazineSnapZone::visit(engine::FieldVisitor& v) {
  v.field("helper", helper);
  v.state("taken", taken);
  v.field("targetPos", targetPos);
  v.field("notZAxis", notZAxis);
  v.state("snapped", snapped);
  v.field("gun", gun);
  v.state("hoveringMag", hoveringMag);
  v.state("mag", mag);
  v.state("cJoint", cJoint);
  v.state("justReleasedCounter", justReleasedCounter);
  v.state("timeUntilReady", timeUntilReady);
  v.state("grabTuning", grabTuning);
  v.method("DropMagazine", this, &MagazineSnapZone::DropMagazine);
}

void MagazineSnapZone::onFirstUpdate() {
  if (Transform* parent = transform().parent()) {
    if (!helper) helper = parent->gameObject().getComponent<ZovWeaponTwoHandHelper>();
    if (!gun) gun = parent->gameObject().getComponent<Gun>();
  }
  // The search needs gun, so it comes after the lookups above. mag must be set before seat(),
  // which works on mag and returns early without it.
  if (GunMagazine* m = placedInSeat()) {
    taken = true;
    mag = m;
    m->taken = true;
    setIgnored(*m, true);
    seat(false);
    snapped = true;
  }
}

GunMagazine* MagazineSnapZone::placedInSeat() const {
  const Transform* target = targetPos.get();
  const Transform* gunTransform = transform().parent();
  const Gun* g = gun.get();
  if (!target || !gunTransform || !g) return nullptr;
  for (Transform* child : gunTransform->children()) {
    auto* m = child->gameObject().getComponent<GunMagazine>();
    // Skipping taken magazines keeps two wells of one gun from claiming the same one.
    if (m && !m->taken && m->weaponID == g->weaponID &&
        (child->position() - target->position()).magnitude() < kSeatDistance)
      return m;
  }
  return nullptr;
}

GunMagazine* MagazineSnapZone::magazineOf(engine::Collider& c) const {
  if (c.gameObject().layer() == kIgnoredLayer) return nullptr;
  Transform* parent = c.transform().parent();
  return parent ? parent->gameObject().getComponent<GunMagazine>() : nullptr;
}

void MagazineSnapZone::onTriggerEnter(engine::Collider& c) {
  if (taken || snapped || hoveringMag) return;
  GunMagazine* m = magazineOf(c);
  const Gun* g = gun.get();
  if (!m || !g) return;
  // justReleasedCounter starts at 0, so the wait also applies right after creation. A magazine
  // that enters during the wait is not remembered; it needs another trigger entry to become the
  // candidate.
  if (m->weaponID == g->weaponID && justReleasedCounter > timeUntilReady) hoveringMag = &m->transform();
}

void MagazineSnapZone::onTriggerExit(engine::Collider& c) {
  GunMagazine* m = magazineOf(c);
  if (!m) return;
  // A waiting magazine that leaves is forgotten (see the header).
  if (hoveringMag.get() == &m->transform()) hoveringMag = nullptr;
  // A seated magazine is exempt: leaving the volume releases one that is still sliding, while a
  // seated one goes through DropMagazine.
  if (taken && !snapped && m == mag.get()) OnMagazineRailExit();
}

void MagazineSnapZone::onUpdate() {
  if (Transform* hovering = hoveringMag.get()) {
    const Transform* target = targetPos.get();
    GunMagazine* m = hovering->gameObject().getComponent<GunMagazine>();
    // For unit vectors the difference is 2 sin(angle / 2), so a limit of 0.35 accepts about 20
    // degrees between the two axes. Roll about the axis does not count.
    if (target && m && (hovering->forward() - target->forward()).magnitude() < kAlignError && !m->taken &&
        !cJoint) {
      OnMagazineRailEnterd(*m);
      hoveringMag = nullptr;
    }
  } else if (!cJoint && !snapped) {
    // Also runs on each idle frame, where mag is null and it merely clears the flags again. With
    // mag set but the joint gone, it releases the magazine.
    OnMagazineRailExit();
  }
  if (mag) {
    WhileMagSliding();
    if (Gun* g = gun.get(); g && g->magDrop) {
      // DropMagazine does not touch the gun's pointer, so it is cleared here. Resetting magDrop
      // afterwards makes one request drop one magazine.
      g->magizine = nullptr;
      DropMagazine();
      g->magDrop = false;
    }
  }
  // The clock stands still while a magazine is seated, so the wait is measured from the ejection.
  if (!snapped) justReleasedCounter += world().time().deltaTime();
}

float MagazineSnapZone::distanceToTarget() const {
  const GunMagazine* m = mag.get();
  const Transform* target = targetPos.get();
  if (!m || !target) return 0;
  return (m->transform().position() - target->position()).magnitude();
}

// Sets each pairing of a gun collider with a magazine collider: three on the gun and two on the
// magazine make six calls. Rail entry and exit must go through the same two lists, or pairs would
// stay ignored after release.
void MagazineSnapZone::setIgnored(GunMagazine& m, bool ignore) {
  const ZovWeaponTwoHandHelper* h = helper.get();
  engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world());
  if (!h || !physics) return;
  for (const auto& a : h->ignoreColliders)
    for (const auto& b : m.ignoreColliders)
      if (a && b) physics->ignoreCollision(*a, *b, ignore);
}

void MagazineSnapZone::destroyRail() {
  if (engine::ConfigurableJoint* j = cJoint.get()) scene().destroyImmediate(j);
  cJoint = nullptr;
}

void MagazineSnapZone::OnMagazineRailEnterd(GunMagazine& m) {
  Transform* target = targetPos.get();
  Transform* gunTransform = transform().parent();
  if (!target || !gunTransform) return;
  taken = true;
  mag = &m;
  m.taken = true;
  Transform& mt = m.transform();
  mt.setParent(gunTransform);
  // The full distance is laid out behind the target, which removes any sideways offset. With the
  // target at the origin facing +z, a magazine at (0.03, 0, -0.04) is 0.05 away and lands at (0,
  // 0, -0.05).
  const float along = (mt.position() - target->position()).magnitude();
  mt.setPosition(target->position() - target->forward() * along);
  auto* grab = m.gameObject().getComponent<ZovGrabInteractable>();
  if (notZAxis) {
    mt.lookAt(target->position(), target->up());
  } else {
    mt.setRotation(target->rotation());
    // The joint holds the rotation from here on, so the hand stops steering it; OnMagazineRailExit
    // turns tracking back on.
    if (grab) grab->trackRotation = false;
  }
  auto& joint = m.gameObject().addComponent<engine::ConfigurableJoint>();
  // The two bodies still collide in general; the setIgnored call below exempts just the listed
  // collider pairs.
  joint.setEnableCollision(true);
  joint.setConnectedBody(gunTransform->gameObject().getComponent<Rigidbody>());
  // Joint frame: x = the magazine's right, y = up, z = forward (the rail). Limited with no limit
  // set holds an axis.
  joint.angularXMotion = ConfigurableJointMotion::Limited;
  joint.angularYMotion = ConfigurableJointMotion::Limited;
  joint.angularZMotion = notZAxis ? ConfigurableJointMotion::Free : ConfigurableJointMotion::Limited;
  joint.xMotion = ConfigurableJointMotion::Limited;
  joint.yMotion = ConfigurableJointMotion::Limited;
  joint.zMotion = ConfigurableJointMotion::Free;
  joint.apply();
  cJoint = &joint;
  setIgnored(m, true);
}

// Expects a magazine and a target, since distanceToTarget gives 0 without them. At 0.01 m the
// magazine seats, at 0.2 m it keeps sliding and at 0.41 m it is let go. Setting snapped first
// keeps the release test from acting on a magazine that has just seated.
void MagazineSnapZone::WhileMagSliding() {
  const float d = distanceToTarget();
  if (d < kSeatDistance && !snapped) {
    OnMagazineSnapped();
    snapped = true;
  }
  if (taken && !snapped && d > kPullOffDistance) OnMagazineRailExit();
}

void MagazineSnapZone::OnMagazineSnapped() { seat(true); }

void MagazineSnapZone::seat(bool click) {
  GunMagazine* m = mag.get();
  Transform* target = targetPos.get();
  Transform* gunTransform = transform().parent();
  if (!m || !target || !gunTransform) return;
  GameObject& mo = m->gameObject();
  destroyRail();
  // The holding hand loses the magazine with its grab component.
  if (auto* grab = mo.getComponent<ZovGrabInteractable>()) {
    // Saved before the component is destroyed, because DropMagazine builds the replacement from
    // it.
    grabTuning = grab->tuning;
    scene().destroyImmediate(grab);
  }
  mo.transform().setParent(gunTransform);
  if (auto* source = mo.getComponent<engine::AudioSource>(); click && source && !source->isPlaying())
    source->play();
  // Kinematic first, so that forces do not move the body off the pose set next.
  if (auto* body = mo.getComponent<Rigidbody>()) body->setIsKinematic(true);
  mo.transform().setPositionAndRotation(target->position(), target->rotation());
  cJoint = nullptr;
  if (Gun* g = gun.get()) g->magizine = m;
}

// Shared way out for a magazine pulled off, leaving the volume or dropped. It leaves snapped and
// the release timer alone; DropMagazine resets those itself.
void MagazineSnapZone::OnMagazineRailExit() {
  if (GunMagazine* m = mag.get()) {
    m->transform().setParent(nullptr);
    if (auto* grab = m->gameObject().getComponent<ZovGrabInteractable>()) grab->trackRotation = true;
    m->taken = false;
    setIgnored(*m, false);
  }
  destroyRail();
  taken = false;
  mag = nullptr;
  hoveringMag = nullptr;
}

void MagazineSnapZone::DropMagazine() {
  GunMagazine* m = mag.get();
  if (!m) return;
  m->taken = false;
  Transform& mt = m->transform();
  Transform* gunTransform = transform().parent();
  const Vec3 gunUp = gunTransform ? gunTransform->up() : transform().up();
  mt.setPosition(mt.position() - gunUp * kEjectDrop);
  GameObject& mo = m->gameObject();
  Rigidbody* body = mo.getComponent<Rigidbody>();
  if (!body) body = &mo.addComponent<Rigidbody>();
  // Must come before the velocities below, because a kinematic body does not move by its velocity.
  body->setIsKinematic(false);
  body->resetCenterOfMass();
  body->resetInertiaTensor();
  if (const Rigidbody* gunBody = gunTransform ? gunTransform->gameObject().getComponent<Rigidbody>() : nullptr) {
    body->setVelocity(gunBody->velocity());
    body->setAngularVelocity(gunBody->angularVelocity());
  }
  auto* grab = mo.getComponent<ZovGrabInteractable>();
  // A magazine dropped while sliding still has its grab component and keeps its own tuning; one
  // that was seated lost it and gets the saved gains.
  if (!grab) {
    grab = &mo.addComponent<ZovGrabInteractable>();
    grab->tuning = grabTuning;
  }
  grab->trackRotation = true;
  destroyRail();
  // Called while mag is still set, since it needs the magazine to restore collisions with the gun.
  OnMagazineRailExit();
  mt.setParent(nullptr);
  snapped = false;
  taken = false;
  justReleasedCounter = 0;
  hoveringMag = nullptr;
  mag = nullptr;
}
