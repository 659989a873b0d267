#include "content/HumanoidCharacter.h"

#include "content/HumanoidModel.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "ragdoll/CharacterLayers.h"
#include "ragdoll/LocoMotionSphereAnimator.h"
#include "ragdoll/ZovActiveRagdollCreator.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// One of the eight avatar heights (1.55 m to 1.90 m in 5 cm steps).
float avatarHeight(float h) {
  const float c = clamp(std::isfinite(h) ? h : 1.8f, 1.55f, 1.9f);
  return std::round(c * 20.0f) / 20.0f;
}

// A model child built inactive, so its height and kind are in place when it is created.
GameObject& buildModel(GameObject& owner, const char* name, HumanoidModel::Kind kind, float h, float drop) {
  GameObject& g = owner.scene().createObject(name, &owner.transform());
  g.setActive(false);
  g.transform().setLocalPositionAndRotation({0, -drop, 0}, Quat::identity());
  HumanoidModel& m = g.addComponent<HumanoidModel>();
  m.height = h;
  m.kind = kind;
  g.setActive(true);
  return g;
}

Collider* triggerCopy(const Collider& c, GameObject& onto, float margin) {
  Collider* t = nullptr;
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    auto& n = onto.addComponent<BoxCollider>();
    n.setCenter(b->center());
    n.setSize(b->size() + Vec3{2 * margin, 2 * margin, 2 * margin});
    t = &n;
  } else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) {
    auto& n = onto.addComponent<SphereCollider>();
    n.setCenter(s->center());
    n.setRadius(s->radius() + margin);
    t = &n;
  } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    auto& n = onto.addComponent<CapsuleCollider>();
    n.setCenter(k->center());
    n.setRadius(k->radius() + margin);
    n.setHeight(k->height() + 2 * margin);
    n.setDirection(k->direction());
    t = &n;
  }
  if (t) t->setIsTrigger(true);
  return t;
}

}  // namespace

void HumanoidCharacter::visit(FieldVisitor& v) {
  v.field("height", height);
  v.field("footClearance", footClearance);
}

void HumanoidCharacter::onCreate() {
  Transform& self = transform();
  if (self.find("animated") || self.find("physical")) return;  // a copy of a live character
  const float h = avatarHeight(height);
  // The sphere's bottom lies this far below the main object's origin.
  const float drop = ZovActiveRagdollCreator::kSphereRadius - ZovActiveRagdollCreator::kSphereAnchorHeight - footClearance;
  GameObject& anim = buildModel(gameObject(), "animated", HumanoidModel::Kind::Animated, h, drop);
  GameObject& phys = buildModel(gameObject(), "physical", HumanoidModel::Kind::Physical, h, drop);
  // The viewer shows the physical bones by their colliders; the twin they chase stays faint.
  if (auto* skin = anim.getComponent<SkinnedMeshRenderer>()) skin->material(0).color.a = kTwinAlpha;

  // Grab volumes for the hands: trigger copies on a child of each piece's object, on the layer
  // that meets the hands alone. A world whose layer matrix does not say so gets the pairs with
  // the model's own pieces ignored one by one instead.
  std::vector<Collider*> solids;
  phys.getComponentsInChildren(solids, true);
  std::vector<Collider*> triggers;
  for (Collider* c : solids) {
    if (c->isTrigger()) continue;
    GameObject& owner = c->gameObject();
    Transform* volume = owner.transform().find(kGrabVolumeName);
    GameObject* v = volume ? &volume->gameObject() : nullptr;
    if (!v) {
      v = &scene().createObject(kGrabVolumeName, &owner.transform());
      v->setLayer(kCharacterGrabLayer);
    }
    if (Collider* t = triggerCopy(*c, *v, kTriggerMargin)) triggers.push_back(t);
  }
  PhysicsWorld* pw = PhysicsWorld::get(world());
  if (pw && !pw->getIgnoreLayerCollision(kCharacterGrabLayer, kCharacterBodyLayer))
    for (Collider* t : triggers) {
      for (Collider* c : solids) pw->ignoreCollision(*t, *c);
      for (Collider* u : triggers)
        if (u != t) pw->ignoreCollision(*t, *u);
    }

  ZovActiveRagdollCreator* creator = gameObject().getComponent<ZovActiveRagdollCreator>();
  if (!creator) creator = &gameObject().addComponent<ZovActiveRagdollCreator>();
  creator->animated = &anim;
  creator->physical = &phys;
  creator->hipPhysical = phys.transform().find("Hips") ? &phys.transform().find("Hips")->gameObject() : nullptr;
  creator->createActiveRagdoll = true;
  creator->CreateActiveRagdoll();

  if (Rigidbody* main = creator->rigid.get()) {
    main->setMass(kMainMass);
    main->setInertiaTensor({kMainInertia, kMainInertia, kMainInertia});
  }
  if (GameObject* sphere = creator->motionSphere.get())
    if (auto* body = sphere->getComponent<Rigidbody>()) {
      body->setMass(kSphereMass);
      body->setAngularDrag(kSphereAngularDrag);
    }

  if (ZovActiveRagdollPhysics* body = gameObject().getComponent<ZovActiveRagdollPhysics>()) {
    body->tuning = PDTuning(kBonePositionProportional, kBonePositionDerivative, kBoneRotationProportional,
                            kBoneRotationDerivative);
    body->mainAnchorTuning = PDTuning(0, 0, kUprightRotationProportional, kUprightRotationDerivative);
    body->hitTargetObjects.clear();
    std::vector<Rigidbody*> bones;
    phys.getComponentsInChildren(bones, true);
    for (Rigidbody* b : bones) body->hitTargetObjects.emplace_back(&b->gameObject());
  }

  LocoMotionSphereAnimator* walk = gameObject().getComponent<LocoMotionSphereAnimator>();
  if (!walk) walk = &gameObject().addComponent<LocoMotionSphereAnimator>();
  walk->animated = &anim.transform();
  if (GameObject* sphere = creator->motionSphere.get()) walk->locoMotionSphere = sphere->getComponent<Rigidbody>();
}
