/*
 * Wraps the solid colliders of a ragdoll's body bones in larger trigger copies on the same
 * objects. onCreate looks up each body bone by name below this object, and addVolume copies its
 * shapes with the margin added. The bones, bodies and colliders must exist by then, since nothing
 * is looked up again later.
 */
#include "content/HumanoidGrabVolumes.h"

#include "content/HumanoidRagdoll.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <vector>

using namespace engine;

void HumanoidGrabVolumes::visit(FieldVisitor& v) { v.field("margin", margin); }

std::string HumanoidGrabVolumes::checkFields() const {
  // Written as a negated range test so that NaN is refused too.
  if (!(margin >= 0 && margin <= 0.2f)) return "margin: must be 0..0.2 m, got " + std::to_string(margin);
  return {};
}

namespace {

// Depth first, starting with t itself; null when no object has the name.
Transform* findBone(Transform& t, std::string_view name) {
  if (t.gameObject().name() == name) return &t;
  for (Transform* c : t.children())
    if (Transform* f = findBone(*c, name)) return f;
  return nullptr;
}

// A trigger of the same kind `grow` metres larger all round.
void addVolume(GameObject& g, const Collider& c, float grow) {
  // Box, sphere and capsule are handled; another collider kind gets no volume.
  if (const auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    auto& v = g.addComponent<BoxCollider>();
    v.setCenter(b->center());
    // Size spans both sides, so the margin counts twice: 0.04 m turns a 0.20 m edge into 0.28 m.
    v.setSize(b->size() + Vec3{2 * grow, 2 * grow, 2 * grow});
    v.setIsTrigger(true);
  } else if (const auto* s = dynamic_cast<const SphereCollider*>(&c)) {
    auto& v = g.addComponent<SphereCollider>();
    v.setCenter(s->center());
    v.setRadius(s->radius() + grow);
    v.setIsTrigger(true);
  } else if (const auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    auto& v = g.addComponent<CapsuleCollider>();
    v.setCenter(k->center());
    v.setRadius(k->radius() + grow);
    v.setHeight(k->height() + 2 * grow);
    v.setDirection(k->direction());
    v.setIsTrigger(true);
  }
}

}  // namespace

void HumanoidGrabVolumes::onCreate() {
  std::vector<Collider*> colliders;
  for (HumanBone bone : HumanoidRagdoll::kBodyBones) {
    Transform* t = findBone(transform(), humanBoneName(bone));
    if (!t || !t->gameObject().getComponent<Rigidbody>()) continue;
    colliders.clear();
    t->gameObject().getComponents(colliders);
    bool equipped = false;
    // A single trigger on the bone marks it as done, which keeps copies from gaining a second set.
    for (const Collider* c : colliders) equipped = equipped || c->isTrigger();
    if (equipped) continue;
    // The list was filled before adding, so the new triggers are not enlarged in turn.
    for (const Collider* c : colliders) addVolume(t->gameObject(), *c, margin);
  }
}
