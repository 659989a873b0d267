/*
 * Turns one standing height into tables of local bone offsets and rotations, and derives from them
 * an avatar, rest positions, solid body pieces and scene objects. makeHumanoidSkeleton fills the
 * tables and the other public functions only read them, so a changed limb length reaches them all.
 * Lengths are fractions of the height, and the left side mirrors the right through the sign of x.
 * Both tables are indexed by the bone enum, whose order also matters to the finger chains and to
 * the building of objects.
 */
#include "content/HumanoidSkeleton.h"

#include "engine/math/MathUtil.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

using B = HumanBone;

void set(HumanoidSkeleton& s, B b, Vec3 p, Quat q = Quat::identity()) {
  s.localPosition[static_cast<size_t>(index(b))] = p;
  s.localRotation[static_cast<size_t>(index(b))] = q;
}

// One finger: proximal placed on the hand, the two other phalanges along the finger's local z.
void finger(HumanoidSkeleton& s, B proximal, Vec3 base, Quat dir, float l1, float l2) {
  set(s, proximal, base, dir);
  set(s, static_cast<B>(index(proximal) + 1), {0, 0, l1});
  set(s, static_cast<B>(index(proximal) + 2), {0, 0, l2});
}

}  // namespace

HumanoidSkeleton makeHumanoidSkeleton(float height) {
  HumanoidSkeleton s;
  // The finite test comes first because NaN has no order for a clamp to work with. It also sends
  // infinity to the default rather than to the upper limit: 3.0 becomes 2.5, but infinity becomes
  // 1.8.
  const float H = clamp(std::isfinite(height) ? height : 1.8f, 0.5f, 2.5f);
  s.height = H;
  s.localRotation.fill(Quat::identity());
  // Torso and head (heights above the floor: hips 0.56 H, shoulders 0.805 H, eyes 0.94 H).
  set(s, B::Hips, {0, 0.56f * H, 0});
  set(s, B::Spine, {0, 0.06f * H, 0});
  set(s, B::Chest, {0, 0.075f * H, 0});
  set(s, B::UpperChest, {0, 0.065f * H, 0});
  set(s, B::Neck, {0, 0.07f * H, 0});
  set(s, B::Head, {0, 0.05f * H, 0});
  set(s, B::LeftEye, {-0.018f * H, 0.055f * H, 0.05f * H});
  set(s, B::RightEye, {0.018f * H, 0.055f * H, 0.05f * H});
  set(s, B::Jaw, {0, 0.01f * H, 0.025f * H});
  // Legs: hip joints 0.53 H, knees 0.285 H, ankles 0.039 H.
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -1.0f : 1.0f;
    const bool left = side == 0;
    set(s, left ? B::LeftUpperLeg : B::RightUpperLeg, {x * 0.055f * H, -0.03f * H, 0});
    set(s, left ? B::LeftLowerLeg : B::RightLowerLeg, {0, -0.245f * H, 0});
    set(s, left ? B::LeftFoot : B::RightFoot, {0, -0.246f * H, 0});
    set(s, left ? B::LeftToes : B::RightToes, {0, -0.027f * H, 0.085f * H});
    // Arms in a T: shoulder 0.11 H out, elbow 0.27 H, wrist 0.41 H.
    set(s, left ? B::LeftShoulder : B::RightShoulder, {x * 0.02f * H, 0.04f * H, -0.005f * H});
    set(s, left ? B::LeftUpperArm : B::RightUpperArm, {x * 0.09f * H, 0, 0});
    set(s, left ? B::LeftLowerArm : B::RightLowerArm, {x * 0.16f * H, 0, 0});
    set(s, left ? B::LeftHand : B::RightHand, {x * 0.14f * H, 0, 0});
    // Fingers point along +-x: local z onto the arm's direction (a quarter turn about y).
    const Quat along = Quat::angleAxis(x * 90.0f, Vec3::up());
    // The right factor acts first. It turns about z, the axis the thumb runs along, so it leaves
    // the direction alone and only rolls the curl axis by 20 degrees. The yaw then swings the
    // thumb 40 degrees from forward towards its own side. Both turns take the sign of x, which
    // keeps the two hands mirrored.
    const Quat thumbDir = Quat::angleAxis(x * 40.0f, Vec3::up()) * Quat::angleAxis(-20.0f, Vec3::forward() * x);
    const B thumb = left ? B::LeftThumbProximal : B::RightThumbProximal;
    finger(s, thumb, {x * 0.012f * H, -0.006f * H, 0.017f * H}, thumbDir, 0.02f * H, 0.017f * H);
    const float z[4] = {0.013f * H, 0.004f * H, -0.005f * H, -0.013f * H};
    const float l1[4] = {0.024f * H, 0.027f * H, 0.025f * H, 0.019f * H};
    const float l2[4] = {0.014f * H, 0.016f * H, 0.015f * H, 0.011f * H};
    for (int f = 0; f < 4; ++f) {
      // The three phalanges of a finger are consecutive in the enum, thumb first, so f = 0 gives
      // thumb + 3 (index) and f = 3 gives thumb + 12 (little finger).
      const B prox = static_cast<B>(index(thumb) + 3 * (f + 1));
      finger(s, prox, {x * (0.052f - (f == 3 ? 0.004f : 0.0f)) * H, 0, z[f]}, along, l1[f], l2[f]);
    }
  }
  return s;
}

std::shared_ptr<Avatar> makeHumanoidAvatar(const HumanoidSkeleton& s, std::string name) {
  auto a = std::make_shared<Avatar>(Avatar::standard(std::move(name)));
  a->restMask.set();
  a->restPosition = s.localPosition;
  a->restRotation = s.localRotation;
  a->height = s.height;
  return a;
}

// Starts in the frame of b's parent and climbs to the hips, rotating by each ancestor before
// adding that ancestor's offset. The rotation of b itself plays no part, and for the hips the loop
// does not run. An upper leg at height 1.8 gives y = -0.054 + 1.008 = 0.954 m.
Vec3 humanoidRestPosition(const HumanoidSkeleton& s, HumanBone b) {
  Vec3 p = s.localPosition[static_cast<size_t>(index(b))];
  for (auto parent = humanBoneParent(b); parent; parent = humanBoneParent(*parent)) {
    const size_t k = static_cast<size_t>(index(*parent));
    p = s.localPosition[k] + s.localRotation[k] * p;
  }
  return p;
}

std::vector<HumanoidBodyPart> humanoidBodyParts(const HumanoidSkeleton& s) {
  using S = HumanoidBodyPart::Shape;
  // Mass grows with volume, the cube of the height: at 0.9 m, M is 75 / 8 = 9.375 kg.
  const float H = s.height;
  // Segment mass fractions of total body mass (average adult); total 75 kg at 1.8 m.
  const float M = 75.0f * (H / 1.8f) * (H / 1.8f) * (H / 1.8f);
  auto lp = [&](B b) { return s.localPosition[static_cast<size_t>(index(b))]; };
  std::vector<HumanoidBodyPart> parts;
  parts.push_back({B::Hips, S::Box, {0, -0.015f * H, 0}, {0.19f * H, 0.07f * H, 0.11f * H}, 1, 0.14f * M});
  parts.push_back({B::Spine, S::Box, {0, 0.035f * H, 0}, {0.17f * H, 0.07f * H, 0.1f * H}, 1, 0.11f * M});
  parts.push_back({B::Chest, S::Box, {0, 0.035f * H, 0.005f * H}, {0.18f * H, 0.07f * H, 0.11f * H}, 1, 0.11f * M});
  parts.push_back({B::UpperChest, S::Box, {0, 0.035f * H, 0}, {0.21f * H, 0.07f * H, 0.11f * H}, 1, 0.1f * M});
  parts.push_back({B::Neck, S::Capsule, {0, 0.025f * H, 0}, {0.028f * H, 0.06f * H, 0}, 1, 0.015f * M});
  parts.push_back({B::Head, S::Sphere, {0, 0.06f * H, 0.01f * H}, {0.062f * H, 0, 0}, 1, 0.07f * M});
  for (int side = 0; side < 2; ++side) {
    const bool left = side == 0;
    const float x = left ? -1.0f : 1.0f;
    const B ul = left ? B::LeftUpperLeg : B::RightUpperLeg, ll = left ? B::LeftLowerLeg : B::RightLowerLeg;
    const B ft = left ? B::LeftFoot : B::RightFoot;
    const B ua = left ? B::LeftUpperArm : B::RightUpperArm, la = left ? B::LeftLowerArm : B::RightLowerArm;
    const B hd = left ? B::LeftHand : B::RightHand;
    // The offset of the child bone is the segment's length, negated because the child hangs below.
    // Reading it from the skeleton makes each leg capsule span joint to joint: at 1.8 m the thigh
    // is 0.441 m long, centred 0.2205 m below the hip joint.
    const float thigh = -lp(ll).y, shin = -lp(ft).y;
    parts.push_back({ul, S::Capsule, {0, -thigh * 0.5f, 0}, {0.045f * H, thigh, 0}, 1, 0.1f * M});
    parts.push_back({ll, S::Capsule, {0, -shin * 0.5f, 0}, {0.035f * H, shin, 0}, 1, 0.045f * M});
    parts.push_back({ft, S::Box, {0, -0.022f * H, 0.035f * H}, {0.055f * H, 0.04f * H, 0.15f * H}, 2, 0.014f * M});
    // Left arm offsets are negative in x, so the length needs the absolute value; the factor x
    // puts the side back into the centre.
    const float upper = std::fabs(lp(la).x), fore = std::fabs(lp(hd).x);
    parts.push_back({ua, S::Capsule, {x * upper * 0.5f, 0, 0}, {0.028f * H, upper, 0}, 0, 0.028f * M});
    parts.push_back({la, S::Capsule, {x * fore * 0.5f, 0, 0}, {0.023f * H, fore, 0}, 0, 0.016f * M});
    parts.push_back({hd, S::Box, {x * 0.045f * H, -0.004f * H, 0}, {0.09f * H, 0.02f * H, 0.05f * H}, 0, 0.006f * M});
  }
  return parts;
}

GameObject& buildHumanoidBones(Scene& scene, const HumanoidSkeleton& s, Transform& parent) {
  std::array<Transform*, kHumanBoneCount> made{};
  // Enum order lists every parent before its children.
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBone b = static_cast<HumanBone>(i);
    const auto p = humanBoneParent(b);
    Transform* under = p ? made[static_cast<size_t>(index(*p))] : &parent;
    // A parent that came later in the enum would still be null here, and its child would end up
    // directly under `parent`.
    if (!under) under = &parent;
    GameObject& g = scene.createObject(std::string(humanBoneName(b)), under);
    g.transform().setLocalPositionAndRotation(s.localPosition[static_cast<size_t>(i)], s.localRotation[static_cast<size_t>(i)]);
    made[static_cast<size_t>(i)] = &g.transform();
  }
  // Relies on the hips being the first enum value.
  return made[0]->gameObject();
}
