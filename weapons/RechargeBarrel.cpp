#include "weapons/RechargeBarrel.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "weapons/Gun.h"
#include "weapons/GunMagazine.h"
#include "weapons/MagazineSnapZone.h"

#include <algorithm>
#include <array>

namespace {

// The shell seated in a chamber, or null.
GunMagazine* shellIn(MagazineSnapZone* zone) { return zone && zone->taken ? zone->mag.get() : nullptr; }

// Euler angle in degrees folded to (-180, 180].
float signedDegrees(float a) { return a > 180.0f ? a - 360.0f : a; }

}  // namespace

void RechargeBarrel::visit(engine::FieldVisitor& v) {
  v.field("gun", gun);
  v.field("virtualMag", virtualMag);
  v.field("snapZone1", snapZone1);
  v.field("snapZone2", snapZone2);
  v.state("snapped", snapped);
  v.state("hJoint", hJoint);
  v.state("counter", counter);
  v.method("OnBarrelOpend", this, &RechargeBarrel::OnBarrelOpend);
  v.method("FixBarrel", this, &RechargeBarrel::FixBarrel);
}

void RechargeBarrel::onFirstUpdate() {
  hJoint = gameObject().getComponent<engine::HingeJoint>();
  if (!virtualMag) {
    // A record only: no colliders, so no well can ever take it for a shell.
    engine::GameObject& holder = scene().createObject("VirtualMagazine", &transform());
    auto& m = holder.addComponent<GunMagazine>();
    m.rounds = 0;
    virtualMag = &m;
  }
}

void RechargeBarrel::onUpdate() {
  Gun* g = gun.get();
  if (g && g->magDrop) {
    OnBarrelOpend();
    g->magDrop = false;
  }
  if (counter < 0 && signedDegrees(transform().localEulerAngles().x) < kShutAngle) FixBarrel();
  if (!snapped && g) g->bulletIn = false;
  counter = std::max(counter - world().time().deltaTime(), kCounterFloor);
}

void RechargeBarrel::recountShells(int live) {
  // Chamber 1 fires first: the live shells left are the last live ones in firing order.
  const std::array<GunMagazine*, 2> lastFiredFirst{shellIn(snapZone2.get()), shellIn(snapZone1.get())};
  for (GunMagazine* shell : lastFiredFirst) {
    if (!shell || shell->rounds <= 0) continue;
    if (live > 0) {
      shell->rounds = 1;
      --live;
    } else {
      shell->rounds = 0;
    }
  }
}

void RechargeBarrel::OnBarrelOpend() {
  if (engine::HingeJoint* hinge = hJoint.get()) {
    hinge->useLimits = true;
    hinge->limits = engine::JointLimits{0, kOpenAngle, 0};
    hinge->apply();
  }
  // Only a locked barrel has counted its shells into the gun; opened again before locking,
  // the shells in it are whatever was put in since.
  if (snapped) {
    const Gun* g = gun.get();
    const GunMagazine* vm = virtualMag.get();
    recountShells((vm ? std::max(vm->rounds, 0) : 0) + (g && g->bulletIn ? 1 : 0));
    if (GunMagazine* vmw = virtualMag.get()) vmw->rounds = 0;
  }
  snapped = false;
  counter = kRelockDelay;
  if (Gun* g = gun.get()) g->bulletIn = false;
  for (MagazineSnapZone* zone : {snapZone1.get(), snapZone2.get()})
    if (zone) zone->DropMagazine();
}

void RechargeBarrel::FixBarrel() {
  if (snapped) return;
  if (auto* source = gameObject().getComponent<engine::AudioSource>()) source->play();
  if (engine::HingeJoint* hinge = hJoint.get()) {
    hinge->useLimits = true;
    hinge->limits = engine::JointLimits{};
    hinge->apply();
  }
  snapped = true;
  int n = 0;
  for (MagazineSnapZone* zone : {snapZone1.get(), snapZone2.get()})
    if (const GunMagazine* shell = shellIn(zone); shell && shell->rounds > 0) ++n;
  Gun* g = gun.get();
  GunMagazine* vm = virtualMag.get();
  if (vm) vm->rounds = n;
  if (!g) return;
  g->magizine = vm;
  if (n <= 0) {
    g->firstBulletEmpty = true;
  } else {
    g->bulletIn = true;
    if (vm) vm->rounds = n - 1;
  }
}
