#include "content/HandSkeleton.h"

#include "engine/math/MathUtil.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <cmath>

using namespace engine;

namespace {

using B = HumanBone;

// Per finger in HumanBone order after the thumb (index, middle, ring, little): base across
// the palm (fraction of height, towards the thumb positive), base along the palm, and the two
// lengths to the middle and distal joints. Average adult proportions, as the humanoid's.
struct FingerShape {
  float across, along, l1, l2;
};
constexpr FingerShape kFingers[4] = {
    {0.013f, 0.052f, 0.024f, 0.014f},
    {0.004f, 0.052f, 0.027f, 0.016f},
    {-0.005f, 0.052f, 0.025f, 0.015f},
    {-0.013f, 0.048f, 0.019f, 0.011f},
};

// Rest rotation of a finger bone pointing along +z with its palm side down: local y onto +z,
// local z onto -y.
Quat fingerFrame() { return Quat::angleAxis(90.0f, Vec3::right()); }

Transform& bone(Scene& scene, B b, Transform& under, const Vec3& p, const Quat& q) {
  GameObject& g = scene.createObject(handModelBoneName(b), &under);
  g.transform().setLocalPositionAndRotation(p, q);
  return g.transform();
}

void finger(Scene& scene, B proximal, Transform& hand, const Vec3& base, const Quat& dir, float l1, float l2,
            float curl) {
  const Quat bend = Quat::angleAxis(curl, Vec3::right());
  Transform& p = bone(scene, proximal, hand, base, dir * bend);
  Transform& m = bone(scene, static_cast<B>(index(proximal) + 1), p, {0, l1, 0}, bend);
  bone(scene, static_cast<B>(index(proximal) + 2), m, {0, l2, 0}, bend);
}

}  // namespace

std::string handModelBoneName(HumanBone b) { return "Hand" + std::string(humanBoneName(b)); }

std::shared_ptr<Avatar> makeHandAvatar(std::string name) {
  auto a = std::make_shared<Avatar>();
  a->name = std::move(name);
  for (B first : {B::LeftThumbProximal, B::RightThumbProximal})
    for (int i = 0; i < 15; ++i) {
      const B b = static_cast<B>(index(first) + i);
      a->boneNames[static_cast<size_t>(index(b))] = handModelBoneName(b);
    }
  for (B h : {B::LeftHand, B::RightHand}) a->boneNames[static_cast<size_t>(index(h))] = handModelBoneName(h);
  return a;
}

Transform& buildHandBones(Scene& scene, HandSide side, float height, float curl, Transform& parent) {
  const float H = clamp(std::isfinite(height) ? height : 1.8f, 0.5f, 2.5f);
  const bool left = side == HandSide::LeftHand;
  // The thumb lies on the hand's inner side: -x for the right hand (palm down), +x for the left.
  const float thumbSide = left ? 1.0f : -1.0f;
  Transform& hand = bone(scene, left ? B::LeftHand : B::RightHand, parent, {}, Quat::identity());
  const B thumb = left ? B::LeftThumbProximal : B::RightThumbProximal;
  // The thumb leaves the palm forward and inwards, 40 degrees off the fingers.
  const Quat thumbDir = Quat::angleAxis(-thumbSide * 40.0f, Vec3::up()) * fingerFrame();
  finger(scene, thumb, hand, Vec3{thumbSide * 0.02f, -0.006f, 0.012f} * H, thumbDir, 0.02f * H, 0.017f * H, curl);
  for (int f = 0; f < 4; ++f) {
    const FingerShape& s = kFingers[f];
    const B prox = static_cast<B>(index(thumb) + 3 * (f + 1));
    finger(scene, prox, hand, Vec3{thumbSide * s.across, 0, s.along} * H, fingerFrame(), s.l1 * H, s.l2 * H, curl);
  }
  return hand;
}
