#include "content/HumanoidRagdoll.h"

#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <cmath>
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

// Human joint ranges, in the child bone's frame at the T-pose (degrees). The joint's x axis is
// `axis`; x runs from lowX to highX (positive: the child turns positively about the axis
// relative to its parent), y and z are symmetric swings; a zero range locks the axis.
struct JointRange {
  Vec3 axis;
  float lowX, highX, y, z;
};

JointRange rangeFor(HumanBone b) {
  using B = HumanBone;
  const bool left = humanBoneName(b).starts_with("Left");
  const float s = left ? -1.0f : 1.0f;  // the arm points along s * x in the T-pose
  switch (b) {
    case B::Chest: return {{1, 0, 0}, -25, 45, 30, 25};          // bend back / forward, twist, side bend
    case B::Head: return {{1, 0, 0}, -40, 50, 60, 30};           // nod, turn, tilt
    case B::LeftUpperArm: case B::RightUpperArm:
      return {{s, 0, 0}, -70, 70, 85, 85};                       // twist, swing forward/back, up/down
    case B::LeftLowerArm: case B::RightLowerArm:
      return {{0, -s, 0}, -5, 145, 0, 0};                        // elbow: flexes forward only
    case B::LeftHand: case B::RightHand:
      return {{s, 0, 0}, -45, 45, 25, 60};                       // pronation, deviation, flexion
    case B::LeftUpperLeg: case B::RightUpperLeg:
      return {{1, 0, 0}, -115, 25, 30, 45};                      // flex forward (negative) / extend, twist, spread
    case B::LeftLowerLeg: case B::RightLowerLeg:
      return {{1, 0, 0}, -3, 140, 0, 0};                         // knee: bends backwards only
    case B::LeftFoot: case B::RightFoot:
      return {{1, 0, 0}, -25, 45, 10, 20};                       // toes up (negative) / down, twist, roll
    default: return {{1, 0, 0}, 0, 0, 0, 0};
  }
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
  // Each body hangs from its parent body by a D6 joint at the bone's origin: position locked,
  // rotation limited to the human range (the joint also turns their mutual collisions off).
  for (size_t i = 0; i < r.bodies.size(); ++i) {
    const int p = HumanoidRagdoll::kParentBody[i];
    if (p < 0 || !r.bodies[i] || !r.bodies[static_cast<size_t>(p)]) continue;
    const JointRange range = rangeFor(HumanoidRagdoll::kBodyBones[i]);
    using M = ConfigurableJointMotion;
    ConfigurableJoint& j = r.bodies[i]->gameObject().addComponent<ConfigurableJoint>();
    j.setConnectedBody(r.bodies[static_cast<size_t>(p)]);
    j.setAnchor({0, 0, 0});
    j.setAxis(range.axis);
    j.secondaryAxis = std::fabs(range.axis.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    j.xMotion = j.yMotion = j.zMotion = M::Locked;
    j.angularXMotion = range.highX > range.lowX ? M::Limited : M::Locked;
    j.angularYMotion = range.y > 0 ? M::Limited : M::Locked;
    j.angularZMotion = range.z > 0 ? M::Limited : M::Locked;
    // The joint's x angle has the clips' sense (this body relative to the connected one, about
    // the axis), so the human range goes in as it is; the ragdoll test measures the bend.
    j.lowAngularXLimit.limit = range.lowX;
    j.highAngularXLimit.limit = range.highX;
    j.angularYLimit.limit = range.y;
    j.angularZLimit.limit = range.z;
    j.apply();
    r.joints[i] = &j;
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
