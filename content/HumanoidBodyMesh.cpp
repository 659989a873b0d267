#include "content/HumanoidBodyMesh.h"

#include "engine/math/MathUtil.h"
#include "engine/math/Quat.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <string>

using namespace engine;

namespace {

using B = HumanBone;

Quat restRotation(const HumanoidSkeleton& s, B b) {
  Quat q = s.localRotation[static_cast<size_t>(index(b))];
  for (auto p = humanBoneParent(b); p; p = humanBoneParent(*p)) q = s.localRotation[static_cast<size_t>(index(*p))] * q;
  return q;
}

std::string name(B b) { return std::string(humanBoneName(b)); }

// The bone a piece on b blends with at its joint: its humanoid parent, skipping the shoulder,
// which carries no piece of its own.
std::optional<B> blendParent(B b) {
  auto p = humanBoneParent(b);
  if (p && (*p == B::LeftShoulder || *p == B::RightShoulder)) p = humanBoneParent(*p);
  return p;
}

Quat axisRotation(int axis) {
  if (axis == 0) return Quat::fromToRotation(Vec3::up(), Vec3::right());
  if (axis == 2) return Quat::fromToRotation(Vec3::up(), Vec3::forward());
  return Quat::identity();
}

// Adds one body part, placed by `frame` (the part's bone in the mesh's space).
void addPart(MeshBuilder& mb, HumanoidBodyPart part, const Mat4& frame, const Quat& frameRot) {
  if (part.bone == B::LeftHand || part.bone == B::RightHand) {
    // The collision box of the hand is a mitten over the fingers; drawn, the palm stops at
    // the knuckles so the fingers show.
    const float knuckles = std::abs(part.center.x) + part.size.x * 0.5f - part.size.x * 0.42f;
    part.size.x *= 0.58f;
    part.center.x = std::copysign(knuckles - part.size.x * 0.5f, part.center.x);
  }
  const Vec3 c = frame.multiplyPoint3x4(part.center);
  switch (part.shape) {
    case HumanoidBodyPart::Shape::Capsule:
      mb.capsule(c, frameRot * axisRotation(part.axis), part.size.x, part.size.y);
      break;
    case HumanoidBodyPart::Shape::Sphere: mb.sphere(c, part.size.x); break;
    case HumanoidBodyPart::Shape::Box:
      // Rounded a little: a box drawn as a capsule along its longest side would change the
      // silhouette; boxes stay boxes, slightly inset so joints overlap smoothly.
      mb.box(c, frameRot, part.size * 0.97f);
      break;
  }
}

// The three phalanges of each finger of one hand as capsules from joint to joint.
void addFingers(MeshBuilder& mb, const HumanoidSkeleton& s, bool left, const Mat4& toMesh, const Quat& toMeshRot) {
  const B thumb = left ? B::LeftThumbProximal : B::RightThumbProximal;
  const float H = s.height;
  for (int f = 0; f < 5; ++f) {
    const float radius = (f == 0 ? 0.0058f : 0.0048f) * H;
    for (int k = 0; k < 3; ++k) {
      const B bone = static_cast<B>(index(thumb) + 3 * f + k);
      const Mat4 m = toMesh * humanoidRestMatrix(s, bone);
      const Quat r = toMeshRot * restRotation(s, bone);
      // Length to the next joint; the tip as long as most of the one before.
      const float length = k < 2 ? s.localPosition[static_cast<size_t>(index(bone) + 1)].z
                                 : s.localPosition[static_cast<size_t>(index(bone))].z * 0.85f;
      mb.bone(name(bone), m).blendBone(name(k == 0 ? (left ? B::LeftHand : B::RightHand) : static_cast<B>(index(bone) - 1)), 0.5f);
      const Vec3 mid = m.multiplyPoint3x4({0, 0, length * 0.5f});
      mb.capsule(mid, r * axisRotation(2), radius, length + 2 * radius);
    }
  }
}

}  // namespace

Mat4 humanoidRestMatrix(const HumanoidSkeleton& s, HumanBone b) {
  return Mat4::trs(humanoidRestPosition(s, b), restRotation(s, b), {1, 1, 1});
}

MeshData makeHumanoidBodyMesh(const HumanoidSkeleton& s) {
  MeshBuilder mb;
  for (const HumanoidBodyPart& part : humanoidBodyParts(s)) {
    const Mat4 frame = humanoidRestMatrix(s, part.bone);
    mb.bone(name(part.bone), frame);
    if (auto p = blendParent(part.bone)) mb.blendBone(name(*p), 0.5f);
    addPart(mb, part, frame, restRotation(s, part.bone));
  }
  for (bool left : {true, false}) addFingers(mb, s, left, Mat4::identity(), Quat::identity());
  return mb.take();
}

MeshData makeHumanoidHandMesh(const HumanoidSkeleton& s, bool left) {
  const B hand = left ? B::LeftHand : B::RightHand;
  const Mat4 toHand = humanoidRestMatrix(s, hand).inverse();
  const Quat toHandRot = restRotation(s, hand).inverse();
  MeshBuilder mb;
  mb.bone(name(hand), Mat4::identity());
  for (const HumanoidBodyPart& part : humanoidBodyParts(s))
    if (part.bone == hand) addPart(mb, part, Mat4::identity(), Quat::identity());
  addFingers(mb, s, left, toHand, toHandRot);
  return mb.take();
}

std::shared_ptr<const MeshData> sharedHumanoidMesh(GameObject& owner, const std::string& meshName, MeshData (*make)(const HumanoidSkeleton&, bool),
                                                   const HumanoidSkeleton& s, bool left) {
  MeshLibrary* library = owner.scene().hasWorld() ? MeshLibrary::get(owner.scene().world()) : nullptr;
  if (library)
    if (auto found = library->find(meshName)) return found;
  MeshData made = make(s, left);
  if (!library) return std::make_shared<const MeshData>(std::move(made));
  library->add(meshName, std::move(made));
  return library->find(meshName);
}

void addHumanoidSkin(GameObject& model, const HumanoidSkeleton& s) {
  const std::string meshName = "HumanoidBody" + formatFloat(s.height);
  auto mesh = sharedHumanoidMesh(model, meshName, [](const HumanoidSkeleton& sk, bool) { return makeHumanoidBodyMesh(sk); }, s, false);
  auto& skin = model.addComponent<SkinnedMeshRenderer>();
  skin.setMesh(meshName, std::move(mesh));
  skin.setColor({0.78f, 0.6f, 0.5f, 1});
  skin.bindBones();
}
