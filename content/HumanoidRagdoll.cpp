#include "content/HumanoidRagdoll.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <vector>

using namespace engine;

namespace {

// Index into kBodyBones of the body a bone's collider belongs to.
int bodyOf(HumanBone b) {
  for (std::optional<HumanBone> at = b; at; at = humanBoneParent(*at))
    for (size_t i = 0; i < HumanoidRagdoll::kBodyBones.size(); ++i)
      if (HumanoidRagdoll::kBodyBones[i] == *at) return static_cast<int>(i);
  return 0;
}

void setLayerRecursive(Transform& t, int layer) {
  t.gameObject().setLayer(layer);
  for (Transform* c : t.children()) setLayerRecursive(*c, layer);
}

}  // namespace

HumanoidRagdoll buildHumanoidRagdoll(Scene& scene, const HumanoidSkeleton& s, Transform& parent,
                                     const HumanoidRagdollOptions& options) {
  HumanoidRagdoll r;
  GameObject& hips = buildHumanoidBones(scene, s, parent);
  r.hips = &hips;
  setLayerRecursive(hips.transform(), options.layer);
  auto bone = [&](HumanBone b) -> GameObject* {
    const std::string_view n = humanBoneName(b);
    std::vector<Transform*> stack{&hips.transform()};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      if (t->gameObject().name() == n) return &t->gameObject();
      for (Transform* c : t->children()) stack.push_back(c);
    }
    return nullptr;
  };

  std::array<float, 15> mass{};
  std::array<std::vector<Collider*>, 15> colliders;
  for (const HumanoidBodyPart& part : humanoidBodyParts(s)) {
    GameObject* g = bone(part.bone);
    if (!g) continue;
    Collider* c = nullptr;
    switch (part.shape) {
      case HumanoidBodyPart::Shape::Box: {
        auto& b = g->addComponent<BoxCollider>();
        b.setCenter(part.center);
        b.setSize(part.size);
        c = &b;
        break;
      }
      case HumanoidBodyPart::Shape::Sphere: {
        auto& b = g->addComponent<SphereCollider>();
        b.setCenter(part.center);
        b.setRadius(part.size.x);
        c = &b;
        break;
      }
      case HumanoidBodyPart::Shape::Capsule: {
        auto& b = g->addComponent<CapsuleCollider>();
        b.setCenter(part.center);
        b.setRadius(part.size.x);
        b.setHeight(part.size.y);
        b.setDirection(part.axis);
        c = &b;
        break;
      }
    }
    const int body = bodyOf(part.bone);
    mass[static_cast<size_t>(body)] += part.mass;
    colliders[static_cast<size_t>(body)].push_back(c);
  }
  for (size_t i = 0; i < r.bodies.size(); ++i) {
    GameObject* g = bone(HumanoidRagdoll::kBodyBones[i]);
    if (!g) continue;
    Rigidbody& rb = g->addComponent<Rigidbody>();
    rb.setMass(mass[i] > 0 ? mass[i] : 0.5f);
    rb.setDrag(options.drag);
    rb.setAngularDrag(options.angularDrag);
    r.bodies[i] = &rb;
    r.totalMass += rb.mass();
  }
  // Neighbouring bodies overlap where they meet; their joint holds them, contact would fight it.
  if (scene.hasWorld())
    if (PhysicsWorld* pw = PhysicsWorld::get(scene.world()))
      for (size_t i = 0; i < r.bodies.size(); ++i) {
        const int p = HumanoidRagdoll::kParentBody[i];
        if (p < 0) continue;
        for (Collider* a : colliders[i])
          for (Collider* b : colliders[static_cast<size_t>(p)]) pw->ignoreCollision(*a, *b);
      }
  return r;
}
