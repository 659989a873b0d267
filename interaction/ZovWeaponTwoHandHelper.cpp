/*
 * Switches a weapon body between one-handed and two-handed as hands come to and leave its charging
 * handle. onFirstUpdate hooks the two handlers to the handle's hover events, and onDestroy unhooks
 * them.
 */
#include "interaction/ZovWeaponTwoHandHelper.h"

#include "engine/physics/Collider.h"
#include "interaction/ZovGrabInteractable.h"

void ZovWeaponTwoHandHelper::visit(engine::FieldVisitor& v) {
  v.field("main", main);
  v.field("rechargeHandle", rechargeHandle);
  v.field("ignoreColliders", ignoreColliders);
  v.method("OnRechargeHandleHoverEnter", this, &ZovWeaponTwoHandHelper::OnRechargeHandleHoverEnter);
  v.method("OnRechargeHandleHoverExit", this, &ZovWeaponTwoHandHelper::OnRechargeHandleHoverExit);
}

void ZovWeaponTwoHandHelper::onFirstUpdate() {
  ZovGrabInteractable* h = rechargeHandle.get();
  if (!h) return;
  // Owned handlers: skipped once this component is gone, removed when it is destroyed.
  enterToken_ = h->OnHoverEnter.add([this] { OnRechargeHandleHoverEnter(); }, this);
  exitToken_ = h->OnHoverExit.add([this] { OnRechargeHandleHoverExit(); }, this);
  // Remembers the handle the tokens belong to, so onDestroy removes them from the right lists even
  // if rechargeHandle is changed later.
  subscribed_ = h;
}

void ZovWeaponTwoHandHelper::onDestroy() {
  if (ZovGrabInteractable* h = subscribed_.get()) {
    h->OnHoverEnter.remove(enterToken_);
    h->OnHoverExit.remove(exitToken_);
  }
}

void ZovWeaponTwoHandHelper::OnRechargeHandleHoverEnter() {
  if (ZovGrabInteractable* m = main.get(); m && m->isSelected) m->SetTwoHandGrabbed(false);
}

void ZovWeaponTwoHandHelper::OnRechargeHandleHoverExit() {
  // Unlike on enter, isSelected is not tested: a weapon let go while the handle was touched would
  // otherwise stay one-handed.
  if (ZovGrabInteractable* m = main.get()) m->SetTwoHandGrabbed(true);
}
