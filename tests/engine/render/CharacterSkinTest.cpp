// The procedural humanoid's skin and the player's hand model: meshes weighted to the right
// bones, whole at rest, following an animated pose.
#include "content/HandModel.h"
#include "content/HumanoidAssets.h"
#include "content/HumanoidBodyMesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Skinning.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Largest distance between two point lists of the same length.
float maxDistance(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  float d = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, distance(a[i], b[i]));
  return d;
}

TEST(HumanoidSkin, BodyMeshCoversEveryPartAndIsWholeAtRest) {
  const HumanoidSkeleton s = makeHumanoidSkeleton(1.8f);
  const MeshData m = makeHumanoidBodyMesh(s);
  ASSERT_TRUE(m.skinned());
  // Every part's bone is there, with vertices weighted mostly to it near its rest place.
  for (const HumanoidBodyPart& part : humanoidBodyParts(s)) {
    SCOPED_TRACE(std::string(humanBoneName(part.bone)));
    const auto it = std::find(m.boneNames.begin(), m.boneNames.end(), humanBoneName(part.bone));
    ASSERT_NE(it, m.boneNames.end());
    const size_t bone = static_cast<size_t>(it - m.boneNames.begin());
    const Vec3 at = humanoidRestPosition(s, part.bone);
    int near = 0;
    for (size_t i = 0; i < m.positions.size(); ++i)
      if (m.weights[i].bone[0] == bone && m.weights[i].weight[0] >= 0.5f) near += distance(m.positions[i], at) < 0.5f ? 1 : 0;
    EXPECT_GT(near, 20);
  }
  // Skinned by the rest pose the mesh is unchanged.
  std::vector<Mat4> skin;
  for (const std::string& name : m.boneNames) {
    const auto b = humanBoneFromName(name);
    ASSERT_TRUE(b);
    skin.push_back(humanoidRestMatrix(s, *b) * m.bindPoses[skin.size()]);
  }
  std::vector<Vec3> pos, nrm;
  ASSERT_TRUE(skinVertices(m, skin, pos, nrm));
  EXPECT_LT(maxDistance(pos, m.positions), 1e-4f);
  Vec3 lo, hi;
  m.bounds(lo, hi);
  EXPECT_NEAR(hi.y, 1.8f * 0.99f, 0.08f);  // the top of the head near the standing height
  EXPECT_NEAR(lo.y, 0.0f, 0.03f);           // the soles on the floor
}

TEST(HumanoidSkin, AnimatedHumanoidsSkinFollowsItsBones) {
  World w;
  GameObject& h = spawnAnimatedHumanoid(w, 1.75f, "H");
  auto* skin = h.getComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(skin);
  ASSERT_TRUE(skin->bindBones());
  const MeshData& m = *skin->mesh();
  std::vector<Mat4> mats;
  std::vector<Vec3> rest, bent, nrm;
  skin->skinMatrices(mats);
  skinVertices(m, mats, rest, nrm);
  EXPECT_LT(maxDistance(rest, m.positions), 1e-4f);  // the spawned bones are the rest pose
  // Bend the left elbow: the forearm's own vertices move, the legs' stay.
  Transform* elbow = h.transform().find("Hips/Spine/Chest/UpperChest/LeftShoulder/LeftUpperArm/LeftLowerArm");
  ASSERT_TRUE(elbow);
  elbow->setLocalRotation(Quat::euler(0, 90, 0));
  skin->skinMatrices(mats);
  skinVertices(m, mats, bent, nrm);
  const size_t forearm = static_cast<size_t>(std::find(m.boneNames.begin(), m.boneNames.end(), "LeftLowerArm") - m.boneNames.begin());
  const size_t shin = static_cast<size_t>(std::find(m.boneNames.begin(), m.boneNames.end(), "RightLowerLeg") - m.boneNames.begin());
  int moved = 0, legs = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    if (m.weights[i].bone[0] == forearm && m.weights[i].weight[0] == 1.0f) moved += distance(bent[i], rest[i]) > 0.05f ? 1 : 0;
    if (m.weights[i].bone[0] == shin) {
      EXPECT_LT(distance(bent[i], rest[i]), 1e-5f);
      ++legs;
    }
  }
  EXPECT_GT(moved, 20);
  EXPECT_GT(legs, 20);
}

TEST(HumanoidSkin, AFirstPersonEyeLeavesOutTheHeadAroundItAndNothingFromAfar) {
  World w;
  GameObject& h = spawnAnimatedHumanoid(w, 1.8f, "H");
  auto* skin = h.getComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(skin && skin->bindBones());
  const MeshData& m = *skin->mesh();
  std::vector<Mat4> mats;
  std::vector<Vec3> rest, seen, nrm;
  skin->skinMatrices(mats);
  skinVertices(m, mats, rest, nrm);
  const auto boneIndex = [&](const char* name) {
    return static_cast<size_t>(std::find(m.boneNames.begin(), m.boneNames.end(), name) - m.boneNames.begin());
  };
  const size_t head = boneIndex("Head"), chest = boneIndex("Chest");
  const Vec3 headBone = skin->bones[head]->position();
  // The eye of a first-person camera: a little above and in front of the head bone.
  const Vec3 eye = headBone + Vec3{0, 0.1f, 0.08f};
  skin->collapseBonesNear(mats, eye, 0.2f);
  skinVertices(m, mats, seen, nrm);
  int collapsed = 0, kept = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    if (m.weights[i].bone[0] == head && m.weights[i].weight[0] == 1.0f) {
      EXPECT_LT(distance(seen[i], headBone), 1e-4f) << "head vertices collapse onto the head bone";
      ++collapsed;
    }
    if (m.weights[i].bone[0] == chest && m.weights[i].weight[0] == 1.0f) {
      EXPECT_LT(distance(seen[i], rest[i]), 1e-5f) << "the body below the neck stays";
      ++kept;
    }
  }
  EXPECT_GT(collapsed, 20);
  EXPECT_GT(kept, 20);
  // Seen from an overview camera metres away, the whole body stays.
  skin->skinMatrices(mats);
  skin->collapseBonesNear(mats, {3, 2, -5}, 0.2f);
  skinVertices(m, mats, seen, nrm);
  EXPECT_LT(maxDistance(seen, rest), 1e-5f);
}

TEST(HumanoidSkin, StaysOnItsBonesWhileTheAnimatorPlays) {
  World w;
  GameObject& h = spawnAnimatedHumanoid(w, 1.8f, "H");
  h.transform().setPosition({2, 0, 1});
  for (int i = 0; i < 60; ++i) w.frame(1.0f / 90.0f);
  auto* skin = h.getComponent<SkinnedMeshRenderer>();
  const MeshData& m = *skin->mesh();
  std::vector<Mat4> mats;
  std::vector<Vec3> pos, nrm;
  skin->skinMatrices(mats);
  ASSERT_TRUE(skinVertices(m, mats, pos, nrm));
  // Each vertex within a body part's reach of the bone it is weighted to most.
  float worst = 0;
  std::string worstBone;
  for (size_t i = 0; i < pos.size(); ++i) {
    const size_t b = m.weights[i].bone[0];
    const float d = distance(pos[i], skin->bones[b]->position());
    if (d > worst) {
      worst = d;
      worstBone = m.boneNames[b];
    }
  }
  EXPECT_LT(worst, 0.45f) << worstBone;
}

TEST(HandModel, BuildsItsBonesAndCurlClosesTheFingers) {
  World w;
  GameObject& g = w.scene().createObject("Hand");
  auto& hand = g.addComponent<HandModel>();
  auto* skin = g.getComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(skin);
  EXPECT_TRUE(skin->bindBones());
  EXPECT_EQ(skin->mesh()->boneNames.size(), 16u);  // the hand and three bones per finger
  std::vector<Mat4> mats;
  std::vector<Vec3> open, fist, nrm;
  skin->skinMatrices(mats);
  skinVertices(*skin->mesh(), mats, open, nrm);
  // The palm lies around the object and the fingers point along its forward axis.
  Vec3 lo, hi;
  lo = hi = open.front();
  for (const Vec3& p : open) {
    lo = min(lo, p);
    hi = max(hi, p);
  }
  EXPECT_GT(hi.z, 0.1f);
  EXPECT_LT(lo.z, -0.03f);
  EXPECT_LT(hi.x - lo.x, hi.z - lo.z);  // longer than wide
  hand.curl = 1;
  w.frame(1.0f / 90.0f);
  skin->skinMatrices(mats);
  skinVertices(*skin->mesh(), mats, fist, nrm);
  // In a fist no finger reaches as far forward as the open hand's tips.
  float reach = -1;
  for (const Vec3& p : fist) reach = std::max(reach, p.z);
  EXPECT_LT(reach, hi.z - 0.04f);
}

}  // namespace
