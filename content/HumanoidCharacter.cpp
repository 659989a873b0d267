#include "content/HumanoidCharacter.h"

#include "content/HumanoidModel.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanBone.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "npc/BloodOnStart.h"
#include "npc/BoxingHand.h"
#include "npc/CombatAnimator.h"
#include "npc/EyeAnimation.h"
#include "ragdoll/CharacterLayers.h"
#include "ragdoll/LocoMotionSphereAnimator.h"
#include "ragdoll/ZovActiveRagdollCreator.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

#include <algorithm>
#include <array>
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

GameObject& point(GameObject& parent, const char* name, const Vec3& local) {
  GameObject& g = parent.scene().createObject(name, &parent.transform());
  g.transform().setLocalPositionAndRotation(local, Quat::identity());
  return g;
}

// Fighting arms on the animated model. Places are for a 1.8 m body facing +z with its feet at
// the model's origin, scaled by s = height / 1.8.
void addCombat(GameObject& anim, float s) {
  CombatAnimator& c = anim.addComponent<CombatAnimator>();
  c.animator = anim.getComponent<Animator>();
  struct Side {
    const char *target, *hint, *guard;
    float x;  // +1 right of the body, -1 left
  };
  // By HandSide.
  constexpr std::array<Side, 2> kSides{{{"LeftHandIKTarget", "LeftElbowHint", "LeftGuard", -1},
                                        {"RightHandIKTarget", "RightElbowHint", "RightGuard", 1}}};
  for (int i = 0; i < 2; ++i) {
    CombatAnimator::Arm& arm = c.arms[i];
    const Side& side = kSides[i];
    arm.ikTarget = &point(anim, side.target, Vec3{0, 1.35f, 0.5f} * s).transform();
    arm.ikHint = &point(anim, side.hint, Vec3{0.45f * side.x, 1.1f, -0.2f} * s).transform();
    arm.ikTargetAtRestBoxing = &point(anim, side.guard, Vec3{0.15f * side.x, 1.35f, 0.25f} * s).transform();
  }
}

// Two eyes half sunk into the front of the head sphere (centre 0.06 H above the head bone and
// 0.01 H before it, radius 0.062 H: see HumanoidSkeleton), sharing one scrolling material.
void addEyes(GameObject& anim, float h, const Vec2& speed) {
  const Animator* a = anim.getComponent<Animator>();
  Transform* head = a ? a->boneTransform(HumanBone::Head) : nullptr;
  if (!head) return;
  Scene& scene = anim.scene();
  GameObject& material = scene.createObject("EyeMaterial", &anim.transform());
  MaterialAsset& m = material.addComponent<MaterialAsset>();
  m.material.color = {0.9f, 0.9f, 0.85f, 1};
  m.material.texture = "checker";

  const Quat facing = anim.transform().rotation();
  GameObject& eyes = scene.createObject("Eyes", &anim.transform());
  eyes.transform().setPosition(head->position() + facing * (Vec3{0, 0.08f, 0.065f} * h));
  eyes.transform().setRotation(facing);
  struct Eye {
    const char* name;
    float x;
  };
  for (const Eye& e : {Eye{"LeftEye", -1}, Eye{"RightEye", 1}}) {
    GameObject& g = point(eyes, e.name, {0.02f * h * e.x, 0, 0});
    g.transform().setLocalScale(Vec3{1, 1, 1} * (0.014f * h));
    MeshRenderer& r = g.addComponent<MeshRenderer>();
    r.setMesh("Sphere");
    r.setSharedMaterial(0, &m);
  }
  eyes.transform().setParent(head, true);
  EyeAnimation& anims = eyes.addComponent<EyeAnimation>();
  anims.eyes = &m;
  anims.speed = speed;
}

// Flat red discs (x, z and radius in m, around the feet), `ground` m below the owner's origin.
void addBloodDecals(GameObject& owner, int count, float ground) {
  struct Decal {
    float x, z, radius;
  };
  constexpr std::array<Decal, HumanoidCharacter::kMaxBloodDecals> kDecals{
      {{0.12f, 0.22f, 0.15f}, {-0.2f, -0.1f, 0.1f}, {-0.12f, 0.3f, 0.12f}, {0.25f, -0.2f, 0.08f}}};
  const int n = std::clamp(count, 0, HumanoidCharacter::kMaxBloodDecals);
  for (int i = 0; i < n; ++i) {
    const Decal& d = kDecals[i];
    // 1 cm thick (the cylinder is 2 m tall), its bottom half a centimetre into the ground.
    GameObject& g = point(owner, "BloodDecal", {d.x, 0.005f - ground, d.z});
    g.transform().setLocalScale({2 * d.radius, 0.005f, 2 * d.radius});
    MeshRenderer& r = g.addComponent<MeshRenderer>();
    r.setMesh("Cylinder");
    r.setColor({0.45f, 0.02f, 0.02f, 1});
    g.addComponent<BloodOnStart>();
  }
}

}  // namespace

void HumanoidCharacter::visit(FieldVisitor& v) {
  v.field("height", height);
  v.field("footClearance", footClearance);
  v.field("eyeSpeed", eyeSpeed);
  v.field("bloodDecals", bloodDecals);
  v.field("fists", fists);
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
  if (fists) {
    std::vector<Rigidbody*> bones;
    phys.getComponentsInChildren(bones, true);
    for (Rigidbody* b : bones) {
      GameObject& g = b->gameObject();
      if ((g.name() == humanBoneName(HumanBone::LeftHand) || g.name() == humanBoneName(HumanBone::RightHand)) &&
          !g.getComponent<BoxingHand>())
        g.addComponent<BoxingHand>();
    }
  }

  LocoMotionSphereAnimator* walk = gameObject().getComponent<LocoMotionSphereAnimator>();
  if (!walk) walk = &gameObject().addComponent<LocoMotionSphereAnimator>();
  walk->animated = &anim.transform();
  if (GameObject* sphere = creator->motionSphere.get()) walk->locoMotionSphere = sphere->getComponent<Rigidbody>();

  addCombat(anim, h / 1.8f);
  addEyes(anim, h, eyeSpeed);
  addBloodDecals(gameObject(), bloodDecals, ZovActiveRagdollCreator::kSphereRadius - ZovActiveRagdollCreator::kSphereAnchorHeight);
}
