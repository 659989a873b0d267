/*
 * Drives AnimatorPlayback through a small controller written as JSON and checks the chosen states,
 * the clip weights and the final pose. library() makes clips that each hold one fixed turn,
 * controller() parses the JSON against them, and weights() turns the playback's answer for layer 0
 * into a map by clip name. The tests set parameters first and then call advance, which is where
 * transitions are taken. Where a cross-fade is measured, an advance of zero starts it and later
 * ones run it.
 */
#include "engine/animation/AnimatorPlayback.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace engine;

namespace {

// A one-track clip that turns the hips about y by `deg`, so poses tell clips apart.
ClipHandle clip(const std::string& name, float deg, float length = 1.0f, bool loop = true) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = length;
  c->loop = loop;
  RotationTrack t;
  t.bone = HumanBone::Spine;
  // Both keys hold the same rotation, so the pose does not depend on the sample time and only the
  // blend weights can change it.
  t.times = {0, length};
  t.values = {Quat::angleAxis(deg, Vec3::up()), Quat::angleAxis(deg, Vec3::up())};
  c->tracks.push_back(t);
  return c;
}

std::map<std::string, ClipHandle> library() {
  std::map<std::string, ClipHandle> m;
  // Each clip gets its own angle. Run is half as long as the others, and Punch is the one that
  // does not loop, so it can reach its end.
  for (auto& [n, d] : std::map<std::string, float>{{"Idle", 0}, {"Walk", 20}, {"Run", 40}, {"Back", -20},
                                                    {"Left", -60}, {"Right", 60}, {"Punch", 90}})
    m[n] = clip(n, d, n == "Run" ? 0.5f : 1.0f, n != "Punch");
  return m;
}

// From Idle, Strafe leads to Plane and Moving to Loco. Plane has no transition of its own back, so
// a test that enters it stays there unless Punch fires.
const char* kController = R"({
  "format": "zov.animator", "version": 1, "name": "Test",
  "parameters": [{"name": "Speed", "type": "float"}, {"name": "X", "type": "float"}, {"name": "Y", "type": "float"},
                 {"name": "Moving", "type": "bool"}, {"name": "Strafe", "type": "bool"},
                 {"name": "Punch", "type": "trigger"}],
  "layers": [{"name": "Base", "default": "Idle",
    "states": [
      {"name": "Idle", "clip": "Idle"},
      {"name": "Loco", "blend1d": {"parameter": "Speed", "children": [
        {"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 1.5}, {"clip": "Run", "threshold": 4}]}},
      {"name": "Plane", "blend2d": {"x": "X", "y": "Y", "children": [
        {"clip": "Idle", "position": [0, 0]}, {"clip": "Walk", "position": [0, 1]}, {"clip": "Back", "position": [0, -1]},
        {"clip": "Left", "position": [-1, 0]}, {"clip": "Right", "position": [1, 0]}]}},
      {"name": "Punch", "clip": "Punch"}],
    "transitions": [
      {"from": "*", "to": "Punch", "duration": 0, "conditions": [{"parameter": "Punch", "mode": "true"}]},
      {"from": "Punch", "to": "Idle", "duration": 0, "exitTime": 1},
      {"from": "Idle", "to": "Plane", "duration": 0.2, "conditions": [{"parameter": "Strafe", "mode": "true"}]},
      {"from": "Idle", "to": "Loco", "duration": 0.2, "conditions": [{"parameter": "Moving", "mode": "true"}]},
      {"from": "Loco", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "Moving", "mode": "false"}]}]}]})";

ControllerHandle controller() {
  // Built once and shared by all controllers parsed here. Being static, it can be used in the
  // lambda without a capture.
  static const auto lib = library();
  std::string error;
  auto c = AnimatorController::parse(
      kController, [](std::string_view n) -> ClipHandle {
        auto it = lib.find(std::string(n));
        return it == lib.end() ? nullptr : it->second;
      },
      error);
  EXPECT_TRUE(c) << error;
  return c;
}

std::map<std::string, float> weights(const AnimatorPlayback& p) {
  std::vector<ClipWeight> w;
  p.clipWeights(0, w);
  std::map<std::string, float> m;
  // Keyed by name, so a clip that is reported twice keeps only its last weight. Tests that read
  // weights during a cross-fade must avoid having the same clip on both sides.
  for (const ClipWeight& cw : w) m[p.controller()->clips[static_cast<size_t>(cw.clip)]->name] = cw.weight;
  return m;
}

struct BlendCase {
  const char* name;
  bool moving, strafe;
  float speed, x, y;
  // Lists the complete result: the test compares the sizes too, so an extra clip fails even with
  // weight 0.
  std::map<std::string, float> expected;
};

}  // namespace

TEST(AnimatorPlayback, ParametersChooseStatesAndBlendWeights) {
  // The 1d weights follow from the distance between neighbouring thresholds. Speed 3.375 lies
  // between Walk at 1.5 and Run at 4, so Run gets (3.375 - 1.5) / 2.5 = 0.75 and Walk the
  // remaining 0.25. Speeds outside the range use the end clip alone.
  const BlendCase cases[] = {
      {"rest", false, false, 0, 0, 0, {{"Idle", 1}}},
      {"1d below first", true, false, -1, 0, 0, {{"Idle", 1}}},
      {"1d at a threshold", true, false, 1.5f, 0, 0, {{"Walk", 1}}},
      {"1d between", true, false, 0.75f, 0, 0, {{"Idle", 0.5f}, {"Walk", 0.5f}}},
      {"1d upper pair", true, false, 3.375f, 0, 0, {{"Walk", 0.25f}, {"Run", 0.75f}}},
      {"1d beyond last", true, false, 9, 0, 0, {{"Run", 1}}},
      {"2d at a child", false, true, 0, 1, 0, {{"Right", 1}}},
      {"2d centre", false, true, 0, 0, 0, {{"Idle", 1}}},
      {"2d half forward", false, true, 0, 0, 0.5f, {{"Idle", 0.5f}, {"Walk", 0.5f}}},
      {"2d half left", false, true, 0, -0.5f, 0, {{"Idle", 0.5f}, {"Left", 0.5f}}},
  };
  for (const BlendCase& c : cases) {
    // A fresh playback per case starts in Idle again, so no case depends on the one before.
    AnimatorPlayback p;
    p.setController(controller());
    p.setBool("Moving", c.moving);
    p.setBool("Strafe", c.strafe);
    p.setFloat("Speed", c.speed);
    p.setFloat("X", c.x);
    p.setFloat("Y", c.y);
    // Thirty steps make one second, well beyond the 0.2 s fades.
    for (int i = 0; i < 30; ++i) p.advance(1.0f / 30.0f);  // past any cross-fade
    EXPECT_FALSE(p.inTransition(0)) << c.name;
    const auto w = weights(p);
    EXPECT_EQ(w.size(), c.expected.size()) << c.name;
    for (const auto& [clipName, ew] : c.expected) {
      // Fatal, because at() below would throw for a missing clip.
      ASSERT_TRUE(w.count(clipName)) << c.name << ": " << clipName;
      EXPECT_NEAR(w.at(clipName), ew, 1e-4f) << c.name << ": " << clipName;
    }
  }
}

TEST(AnimatorPlayback, TwoDimensionalWeightsStayNormalisedEverywhere) {
  AnimatorPlayback p;
  p.setController(controller());
  p.setBool("Strafe", true);
  p.advance(1.0f);
  // Steps of 0.25 are exact in a float, so the grid includes both ends and the centre. It reaches
  // to 2, twice as far out as the outermost children, to cover points outside them.
  for (float x = -2; x <= 2; x += 0.25f)
    for (float y = -2; y <= 2; y += 0.25f) {
      p.setFloat("X", x);
      p.setFloat("Y", y);
      float sum = 0;
      for (const auto& [n, w] : weights(p)) {
        EXPECT_GE(w, 0.0f);
        sum += w;
      }
      EXPECT_NEAR(sum, 1.0f, 1e-4f) << x << " " << y;
    }
}

TEST(AnimatorPlayback, CrossFadeSplitsWeightByElapsedTime) {
  AnimatorPlayback p;
  p.setController(controller());
  p.setBool("Moving", true);
  // Exactly Walk's threshold, so Loco adds Walk alone and the Idle weight comes only from the
  // state being left.
  p.setFloat("Speed", 1.5f);
  p.advance(0.0f);  // the transition starts
  ASSERT_TRUE(p.inTransition(0));
  // 0.05 of the 0.2 s fade is a quarter, hence 0.25 for Walk and 0.75 for Idle. The next 0.15 s
  // completes it.
  p.advance(0.05f);
  auto w = weights(p);
  EXPECT_NEAR(w["Idle"], 0.75f, 1e-4f);
  EXPECT_NEAR(w["Walk"], 0.25f, 1e-4f);
  p.advance(0.15f);
  EXPECT_FALSE(p.inTransition(0));
  EXPECT_EQ(p.currentState(0), p.controller()->stateIndex(0, "Loco"));
}

TEST(AnimatorPlayback, TriggerFiresOnceAndExitTimeReturns) {
  AnimatorPlayback p;
  p.setController(controller());
  p.setTrigger("Punch");
  // The transition to Punch has duration 0, so the state has changed after this one small step.
  p.advance(0.01f);
  EXPECT_EQ(p.currentState(0), p.controller()->stateIndex(0, "Punch"));
  EXPECT_FALSE(p.getBool("Punch"));  // consumed
  // About 0.51 s into a clip of 1 s, so the exit time is not reached yet. The next 0.6 s brings it
  // to about 1.11 s.
  p.advance(0.5f);
  EXPECT_EQ(p.currentState(0), p.controller()->stateIndex(0, "Punch"));
  p.advance(0.6f);  // past the clip's end (exit time 1)
  EXPECT_EQ(p.currentState(0), p.controller()->stateIndex(0, "Idle"));
}

TEST(AnimatorPlayback, BlendedPoseFollowsWeights) {
  AnimatorPlayback p;
  p.setController(controller());
  p.setBool("Moving", true);
  // Halfway between Idle at 0 and Walk at 1.5, so both weigh 0.5 and the spine turns by half of 0
  // plus half of 20 degrees.
  p.setFloat("Speed", 0.75f);
  p.advance(0.0f);  // starts the cross-fade
  p.advance(0.5f);  // ends it
  HumanPose pose;
  p.evaluate(pose);
  const Vec3 f = pose.rotation[static_cast<size_t>(index(HumanBone::Spine))] * Vec3::forward();
  EXPECT_NEAR(signedAngle(Vec3::forward(), f, Vec3::up()), 10.0f, 0.05f);  // half of Walk's 20
}

TEST(AnimatorPlayback, UnknownParametersAndWrongTypesAreRefused) {
  AnimatorPlayback p;
  p.setController(controller());
  EXPECT_FALSE(p.setFloat("Nope", 1));
  EXPECT_FALSE(p.setFloat("Moving", 1));
  EXPECT_FALSE(p.setBool("Speed", true));
  // NaN is refused although the name and type are right.
  EXPECT_FALSE(p.setFloat("Speed", NAN));
  // The getters have no way to report failure, so an unknown name or wrong type reads as 0 or
  // false.
  EXPECT_EQ(p.getFloat("Nope"), 0.0f);
  EXPECT_FALSE(p.getBool("Speed"));
}
