// The arms of a fighting character: weights fading between aiming and boxing, punches with
// random pauses, the goals they set, and the mirrored aim of the left hand.
#include "FighterFixture.h"

#include "engine/animation/HumanBone.h"
#include "engine/math/Quat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace engine;
using zovtest::Fighter;

namespace {

// From boxing (both weights up) to shooting: the right weight keeps rising, the left one fades
// to 0 within 2 s, neither ever leaves [0, 1]; the right hand then sits on the target.
TEST(CombatAnimator, BoxingToShootingRaisesTheRightWeightAndFadesTheLeft) {
  for (float boxedFor : {3.0f, 1.0f}) {
    SCOPED_TRACE(boxedFor);
    Fighter f;
    f.combat->boxing = true;
    f.step(static_cast<int>(boxedFor * 90));
    EXPECT_NEAR(f.combat->leftHandIKWeight, std::min(1.0f, 0.5f * boxedFor), 0.02f);
    f.combat->isShooting = true;
    float right = f.combat->rightHandIKWeight, left = f.combat->leftHandIKWeight;
    int leftAtZero = -1;
    for (int i = 1; i <= 2 * 90 + 1; ++i) {
      f.step();
      const float r = f.combat->rightHandIKWeight, l = f.combat->leftHandIKWeight;
      ASSERT_GE(r, right) << "frame " << i;
      ASSERT_LE(l, left) << "frame " << i;
      ASSERT_TRUE(r >= 0 && r <= 1 && l >= 0 && l <= 1) << r << " " << l;
      if (l == 0 && leftAtZero < 0) leftAtZero = i;
      right = r;
      left = l;
    }
    EXPECT_GT(leftAtZero, 0);
    // 0.5 per second from where boxing left it: at most 2 s.
    const float fadeSeconds = std::min(1.0f, 0.5f * boxedFor) / 0.5f;
    EXPECT_LE(leftAtZero, static_cast<int>(std::ceil(fadeSeconds * 90)) + 1);
    EXPECT_EQ(right, 1.0f);
    const Vec3 hand = f.animator->boneTransform(HumanBone::RightHand)->position();
    // On the target, give or take the reach the boxing stance still playing leaves the arm.
    EXPECT_LT((hand - f.target->transform().position()).magnitude(), 0.03f);
  }
}

// An animator that runs no IK pass (here: left to manual advance and never advanced) must not
// let the weights run on: after 5 s of aiming the right weight is 1, and it fades out in 2 s.
TEST(CombatAnimator, WeightsStayInRangeWhenTheIKPassDoesNotRun) {
  Fighter f;
  f.animator->setManualAdvance(true);
  f.combat->isShooting = true;
  f.step(5 * 90);
  EXPECT_EQ(f.combat->rightHandIKWeight, 1.0f);
  EXPECT_EQ(f.combat->leftHandIKWeight, 0.0f);
  f.combat->isShooting = false;
  f.step(2 * 90 + 1);
  EXPECT_EQ(f.combat->rightHandIKWeight, 0.0f);
}

// Halfway out (progress 0.5) each fist's goal lies midway between its guard and the target.
TEST(CombatAnimator, HalfwayThroughAPunchTheGoalIsMidway) {
  Fighter f;
  f.combat->boxing = true;
  f.combat->boxingPauseTime = 100;  // no new punch is chosen
  for (CombatAnimator::Arm& a : f.combat->arms) {
    a.punching = true;
    a.boxingProgress = 0.4f;
  }
  f.step(1, 0.02f);  // +5 per second
  for (HandSide s : {HandSide::LeftHand, HandSide::RightHand}) {
    const CombatAnimator::Arm& a = f.combat->arm(s);
    EXPECT_NEAR(a.boxingProgress, 0.5f, 1e-5f);
    const Vec3 mid = (a.ikTargetAtRestBoxing->position() + f.target->transform().position()) * 0.5f;
    EXPECT_LT((a.ikPos - mid).magnitude(), 1e-5f) << static_cast<int>(s);
  }
}

// Two minutes of boxing: a new punch is chosen 0.2 to 2 s after the last, the pauses spread
// over that range, either fist is picked, and each punch goes all the way out and back.
TEST(CombatAnimator, PunchesAlternateWithPausesInsideTheRange) {
  Fighter f;
  f.combat->boxing = true;
  std::vector<double> chosen;
  float lastPause = f.combat->boxingPauseTime;
  std::array<int, 2> punches{};  // by HandSide
  std::array<bool, 2> wasPunching{};
  std::array<float, 2> peak{}, low{1, 1};
  for (int i = 0; i < 120 * 90; ++i) {
    f.step();
    const float pause = f.combat->boxingPauseTime;
    if (pause > lastPause) chosen.push_back(f.world.time().time());
    lastPause = pause;
    for (int s = 0; s < 2; ++s) {
      const CombatAnimator::Arm& a = f.combat->arms[s];
      if (a.punching && !wasPunching[s]) ++punches[s];
      wasPunching[s] = a.punching;
      peak[s] = std::max(peak[s], a.boxingProgress);
      if (peak[s] == 1.0f) low[s] = std::min(low[s], a.boxingProgress);
    }
  }
  ASSERT_GT(chosen.size(), 60u);
  double shortest = 1e9, longest = 0;
  for (size_t i = 1; i < chosen.size(); ++i) {
    const double gap = chosen[i] - chosen[i - 1];
    shortest = std::min(shortest, gap);
    longest = std::max(longest, gap);
  }
  const double frame = Fighter::kFrame;
  EXPECT_GE(shortest, 0.2 - 1e-6);
  EXPECT_LE(longest, 2.0 + 2 * frame);
  EXPECT_LT(shortest, 0.4) << "pauses reach down to 0.2 s";
  EXPECT_GT(longest, 1.8) << "and up to 2 s";
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    EXPECT_GT(punches[s], 15) << "either fist is picked";
    EXPECT_EQ(peak[s], 1.0f);
    EXPECT_EQ(low[s], 0.0f);
  }
}

// The left target's rotation mirrors the right one's through the body's middle plane: with both
// hands and the target placed symmetrically, mirroring (x, y, z, w) -> (x, -y, -z, w) turns one
// into the other for any offset, which holds only when the left offset is (x, -y, -z).
TEST(CombatAnimator, TheLeftAimMirrorsTheRight) {
  Fighter f;
  f.step();
  f.target->transform().setPosition({0, 1.5f, 0.6f});
  f.combat->leftHand = &f.point("MirrorLeftHand", {-0.3f, 1.2f, 0.1f}, nullptr);
  f.combat->rightHand = &f.point("MirrorRightHand", {0.3f, 1.2f, 0.1f}, nullptr);
  for (const Vec3& offset : {Vec3{0, 0, 0}, Vec3{10, 20, 30}, Vec3{0, 45, 0}, Vec3{-30, 0, 60}}) {
    SCOPED_TRACE(testing::Message() << offset.x << " " << offset.y << " " << offset.z);
    f.combat->gunRotationOffset = offset;
    f.step();
    const Quat r = f.combat->rightHandIKTarget->rotation();
    const Quat l = f.combat->leftHandIKTarget->rotation();
    const Quat mirrored{r.x, -r.y, -r.z, r.w};
    EXPECT_GT(std::abs(Quat::dot(mirrored, l)), 1 - 1e-5f);
    // The offset really turns the aim (the right target is not just the look rotation).
    const Quat look = Quat::lookRotation(f.target->transform().position() - f.combat->rightHand->position());
    EXPECT_GT(std::abs(Quat::dot(look * Quat::euler(offset), r)), 1 - 1e-5f);
  }
}

}  // namespace
