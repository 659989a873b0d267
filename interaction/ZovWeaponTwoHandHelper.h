#pragma once
// ZovWeaponTwoHandHelper: on a weapon, lets the charging handle take precedence over the weapon
// body for the second hand. While a hand touches the handle (its OnHoverEnter / OnHoverExit),
// a held weapon body is made one-handed (twoHandGrab false), so the touching hand grabs the
// handle; when the hand leaves the handle the body is two-handed again, held or not. Also
// carries the weapon colliders the magazine well switches off against a seated magazine.
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace engine {
class Collider;
}
class ZovGrabInteractable;

class ZovWeaponTwoHandHelper final : public engine::Component {
  ZOV_COMPONENT(ZovWeaponTwoHandHelper)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onDestroy() override;

  void OnRechargeHandleHoverEnter();
  void OnRechargeHandleHoverExit();

  engine::Ref<ZovGrabInteractable> main;            // the weapon body
  engine::Ref<ZovGrabInteractable> rechargeHandle;  // the charging handle
  std::vector<engine::Ref<engine::Collider>> ignoreColliders;

 private:
  engine::Ref<ZovGrabInteractable> subscribed_;  // the handle our handlers are on
  engine::EventList::Token enterToken_ = 0, exitToken_ = 0;
};
