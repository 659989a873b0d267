#include "content/HandModel.h"

#include "content/HumanoidBodyMesh.h"
#include "engine/math/MathUtil.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/xr/XRSystem.h"

using namespace engine;

namespace {

constexpr const char* kRootName = "HandBones";
// Bend of each phalanx at a full fist (degrees about its local x): proximal, middle, tip.
constexpr float kFistBend[3] = {70.0f, 90.0f, 60.0f};

HumanBone handBone(bool left) { return left ? HumanBone::LeftHand : HumanBone::RightHand; }

}  // namespace

void HandModel::visit(FieldVisitor& v) {
  v.field("left", left);
  v.field("height", height);
  v.field("curl", curl);
  v.field("followGrip", followGrip);
}

void HandModel::onCreate() {
  if (transform().find(kRootName)) return;  // a copy of a built hand keeps its bones
  const HumanoidSkeleton s = makeHumanoidSkeleton(height);
  // The rest hand points along -x (left) or +x (right); a quarter turn about y brings the
  // fingers onto +z, and the palm's centre back onto this object.
  GameObject& root = scene().createObject(kRootName, &transform());
  const float side = left ? 1.0f : -1.0f;
  root.transform().setLocalPositionAndRotation({0, 0, -0.05f * s.height}, Quat::angleAxis(90.0f * side, Vec3::up()));
  const HumanBone hand = handBone(left);
  GameObject& handObj = scene().createObject(std::string(humanBoneName(hand)), &root.transform());
  Transform* made[kHumanBoneCount] = {};
  made[index(hand)] = &handObj.transform();
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBone b = static_cast<HumanBone>(i);
    const auto p = humanBoneParent(b);
    if (!p || !made[index(*p)] || made[i]) continue;  // enum order: parents come first
    GameObject& g = scene().createObject(std::string(humanBoneName(b)), made[index(*p)]);
    g.transform().setLocalPositionAndRotation(s.localPosition[static_cast<size_t>(i)], s.localRotation[static_cast<size_t>(i)]);
    made[i] = &g.transform();
  }
  auto& skin = gameObject().addComponent<SkinnedMeshRenderer>();
  const std::string meshName = std::string(left ? "HumanoidLeftHand" : "HumanoidRightHand") + formatFloat(s.height);
  skin.setMesh(meshName, sharedHumanoidMesh(gameObject(), meshName, makeHumanoidHandMesh, s, left));
  skin.rootBone = &root.transform();
  skin.setColor({0.95f, 0.77f, 0.62f, 1});
  skin.boundsPadding = 0.05f;
  skin.bindBones();
}

void HandModel::onUpdate() {
  if (followGrip)
    if (XRDevice* d = XRSystem::device(world())) curl = d->state().hand(left ? XRHand::Left : XRHand::Right).grip;
  applyCurl();
}

void HandModel::applyCurl() {
  const float c = clamp(curl, 0.0f, 1.0f);
  if (c == appliedCurl_) return;
  Transform* root = transform().find(kRootName);
  if (!root) return;
  const HumanoidSkeleton s = makeHumanoidSkeleton(height);
  const HumanBone thumb = left ? HumanBone::LeftThumbProximal : HumanBone::RightThumbProximal;
  Transform* hand = root->find(humanBoneName(handBone(left)));
  if (!hand) return;
  for (int f = 0; f < 5; ++f) {
    Transform* t = hand;
    for (int k = 0; k < 3 && t; ++k) {
      const HumanBone b = static_cast<HumanBone>(index(thumb) + 3 * f + k);
      t = t->find(humanBoneName(b));
      if (!t) break;
      // The thumb closes half as far.
      const float bend = kFistBend[k] * c * (f == 0 ? 0.5f : 1.0f);
      t->setLocalRotation(s.localRotation[static_cast<size_t>(index(b))] * Quat::angleAxis(bend, Vec3::right()));
    }
  }
  appliedCurl_ = c;
}
