#include "interaction/ZovForceGrab.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovInteractor.h"
#include "player/VRInput.h"

namespace {
constexpr const char* kPhysicalTags[2] = {"LeftHandPhysical", "RightHandPhysical"};
}  // namespace

void ZovForceGrab::visit(engine::FieldVisitor& v) {
  v.field("hand", hand, {"LeftHand", "RightHand"});
  v.field("maxDistance", maxDistance);
  v.field("layerMask", layerMask);
  v.state("zovGrab", zovGrab);
  v.state("vrInput", vrInput);
  v.state("zovInteractor", zovInteractor);
}

void ZovForceGrab::onFirstUpdate() {
  engine::Scene& s = scene();
  if (engine::GameObject* player = s.findWithTag("Player")) vrInput = player->getComponent<VRInput>();
  if (engine::GameObject* h = s.findWithTag(kPhysicalTags[sideIndex(hand)])) zovInteractor = h->getComponent<ZovInteractor>();
}

bool ZovForceGrab::UpdateInput() const {
  const VRInput* input = vrInput.get();
  return input && (hand == HandSide::RightHand ? input->GrabPressedR : input->GrabPressedL);
}

ZovGrabInteractable* ZovForceGrab::pointedAt() {
  engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world());
  if (!physics) return nullptr;
  const engine::Transform& t = transform();
  engine::RaycastHit hit;
  if (!physics->raycast(t.position(), t.forward(), hit, maxDistance, static_cast<uint32_t>(layerMask)) || !hit.collider)
    return nullptr;
  for (engine::Transform* p = &hit.collider->gameObject().transform(); p; p = p->parent())
    if (ZovGrabInteractable* g = p->gameObject().getComponent<ZovGrabInteractable>(); g && g->forceGrabbable) return g;
  return nullptr;
}

void ZovForceGrab::onUpdate() {
  ZovGrabInteractable* now = pointedAt();
  // 1.-2. A miss forgets; a new candidate (or the ray moving off the remembered one, say down
  // to the floor) is remembered and waits one frame, so a grip already held while sweeping
  // the ray does not take whatever the ray crosses first.
  if (!now || now != zovGrab.get()) {
    zovGrab = now;
    return;
  }
  // 3.
  if (now->isSelected || !now->forceGrabbable || !UpdateInput()) return;
  if (const ZovInteractor* i = zovInteractor.get(); i && i->taken) return;
  now->requestForcedGrab(hand);
  zovGrab.reset();
}
