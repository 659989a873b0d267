// VRInput through the scripted device: pressed thresholds, which control lands in which field,
// controllers dropping out and coming back, haptics per side.
#include "player/VRInput.h"

#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

using engine::TimelineFrame;
using engine::XRHand;
using zovtest::PlayerWorld;

namespace {

// Scripts controller states on the device's timeline, steps the world and compares the fields a
// VRInput component then holds. Input flows one way: a key changes the frame's controller state,
// the step samples it, and the component copies it into its left and right fields through one
// device handle per side. Haptics run the other way, from a direct call to the device's pulse
// list. Keys must be added before the step that should see them, and the fields are meaningful
// only after a step.
VRInput& addInput(PlayerWorld& w, const char* name = "Input") {
  VRInput& in = w.scene().createObject(name).addComponent<VRInput>();
  in.leftSource = XRHand::Left;
  in.rightSource = XRHand::Right;
  return in;
}

// The enumerator's value is used as the array index, so this holds only while XRHand numbers its
// hands in the order of f.xr.hands: 1 is the right hand.
engine::XRControllerState& hand(TimelineFrame& f, XRHand h) { return f.xr.hands[static_cast<int>(h)]; }

}  // namespace

// A trigger counts as pressed above 0.2 and a grip above 0.7. The pair 0.2 and 0.7 must read as
// released, while 0.2001 and 0.7001 must read as pressed. The comparison has to stay in float:
// 0.2f widened to double is slightly more than 0.2, so a double threshold would report the second
// case as pressed. The last two cases cross one threshold each, which shows that the two flags are
// independent.
TEST(VRInput, PressedThresholdsAreStrict) {
  struct Case {
    float trigger, grip;
    bool triggerPressed, grabPressed;
  };
  const Case cases[] = {
      {0.0f, 0.0f, false, false},   {0.2f, 0.7f, false, false},   {0.2001f, 0.7001f, true, true},
      {0.19f, 0.69f, false, false}, {0.5f, 0.71f, true, true},    {1.0f, 1.0f, true, true},
      {0.21f, 0.5f, true, false},   {0.1f, 0.95f, false, true},
  };
  for (const Case& c : cases) {
    for (XRHand side : {XRHand::Left, XRHand::Right}) {
      // A new world per case and side keeps keys and fields of earlier cases out, so the other
      // side can be expected at neutral.
      PlayerWorld w;
      VRInput& in = addInput(w);
      // Capturing by reference is fine here because the key is sampled by the step below, while c
      // and side are still in scope.
      w.timeline().addKey(0.0, [&](TimelineFrame& f) {
        hand(f, side).trigger = c.trigger;
        hand(f, side).grip = c.grip;
      });
      w.step();
      const bool left = side == XRHand::Left;
      SCOPED_TRACE(testing::Message() << (left ? "left" : "right") << " trigger " << c.trigger << " grip " << c.grip);
      EXPECT_FLOAT_EQ(left ? in.leftTrigger : in.rightTrigger, c.trigger);
      EXPECT_FLOAT_EQ(left ? in.leftGrab : in.rightGrab, c.grip);
      EXPECT_EQ(left ? in.TriggerPressedL : in.TriggerPressedR, c.triggerPressed);
      EXPECT_EQ(left ? in.GrabPressedL : in.GrabPressedR, c.grabPressed);
      // The other side stays neutral.
      EXPECT_FALSE(left ? in.TriggerPressedR : in.TriggerPressedL);
      EXPECT_FALSE(left ? in.GrabPressedR : in.GrabPressedL);
      EXPECT_EQ(left ? in.rightGrab : in.leftGrab, 0.0f);
    }
  }
}

// Each analogue value is different, and each button differs between left and right, so a swapped
// side or a field fed from the wrong control fails at least one check.
TEST(VRInput, EachControlLandsInItsOwnField) {
  PlayerWorld w;
  VRInput& in = addInput(w);
  w.timeline().addKey(0.0, [](TimelineFrame& f) {
    engine::XRControllerState& l = hand(f, XRHand::Left);
    engine::XRControllerState& r = hand(f, XRHand::Right);
    l.thumbstick = {-0.5f, 0.25f};
    r.thumbstick = {0.75f, -1.0f};
    l.trigger = 0.3f;
    r.trigger = 0.6f;
    l.grip = 0.8f;
    r.grip = 0.4f;
    l.primaryButton = true;   // X
    r.primaryButton = false;  // A
    l.menuButton = false;
    r.menuButton = true;  // the right menu button is not the menu
    l.thumbstickClick = false;
    r.thumbstickClick = true;
  });
  w.step();
  EXPECT_EQ(in.leftJoystick, (engine::Vec2{-0.5f, 0.25f}));
  EXPECT_EQ(in.rightJoystick, (engine::Vec2{0.75f, -1.0f}));
  EXPECT_FLOAT_EQ(in.leftTrigger, 0.3f);
  EXPECT_FLOAT_EQ(in.rightTrigger, 0.6f);
  EXPECT_FLOAT_EQ(in.leftGrab, 0.8f);
  EXPECT_FLOAT_EQ(in.rightGrab, 0.4f);
  EXPECT_TRUE(in.XButtonPressed);
  EXPECT_FALSE(in.AButtonPressed);
  EXPECT_FALSE(in.menuOpen);
  EXPECT_FALSE(in.thumbstickPressedL);
  EXPECT_TRUE(in.thumbstickPressedR);

  // Levels, not edges: the next key flips every button and the fields follow in that step.
  w.timeline().addKey(w.nextFrameTime(), [](TimelineFrame& f) {
    // The right menu button is left out of this key and stays as it was, so menuOpen turning true
    // comes from the left one alone.
    hand(f, XRHand::Left).primaryButton = false;
    hand(f, XRHand::Right).primaryButton = true;
    hand(f, XRHand::Left).menuButton = true;
    hand(f, XRHand::Left).thumbstickClick = true;
    hand(f, XRHand::Right).thumbstickClick = false;
  });
  w.step();
  EXPECT_FALSE(in.XButtonPressed);
  EXPECT_TRUE(in.AButtonPressed);
  EXPECT_TRUE(in.menuOpen);
  EXPECT_TRUE(in.thumbstickPressedL);
  EXPECT_FALSE(in.thumbstickPressedR);
}

TEST(VRInput, ANewInputReadsEachSideFromItsOwnController) {
  // No sources set: the defaults must not read one controller for both sides.
  PlayerWorld w;
  // The two grips lie on either side of the 0.7 threshold, so if both sides read the same
  // controller, one value and one pressed flag would be wrong.
  VRInput& in = w.scene().createObject("Input").addComponent<VRInput>();
  w.timeline().addKey(0.0, [](TimelineFrame& f) {
    hand(f, XRHand::Left).grip = 0.3f;
    hand(f, XRHand::Right).grip = 0.8f;
  });
  w.step();
  EXPECT_FLOAT_EQ(in.leftGrab, 0.3f);
  EXPECT_FLOAT_EQ(in.rightGrab, 0.8f);
  EXPECT_TRUE(in.GrabPressedR);
  EXPECT_FALSE(in.GrabPressedL);
}

TEST(VRInput, ADroppedControllerIsFoundAgainInTheFirstStepItIsBack) {
  PlayerWorld w;
  VRInput& in = addInput(w);
  w.timeline().addKey(0.0, [](TimelineFrame& f) {
    hand(f, XRHand::Left).grip = 0.9f;
    hand(f, XRHand::Right).grip = 0.8f;
  });
  w.step(3);
  ASSERT_TRUE(in.leftDevice.isValid());
  ASSERT_TRUE(in.rightDevice.isValid());
  // Kept to show later that a handle which stays valid is not acquired a second time.
  const uint64_t leftFoundAt = in.leftDevice.acquiredAtStep();
  EXPECT_TRUE(in.GrabPressedR);

  // The right controller drops out: its handle turns invalid and its reads fall to neutral.
  w.timeline().addKey(w.nextFrameTime(), [](TimelineFrame& f) { hand(f, XRHand::Right).connected = false; });
  // Several steps without the controller, so a lookup that fails repeatedly must also leave the
  // handle invalid and the fields neutral.
  w.step(5);
  EXPECT_FALSE(in.rightDevice.isValid());
  EXPECT_EQ(in.rightGrab, 0.0f);
  EXPECT_FALSE(in.GrabPressedR);
  EXPECT_FLOAT_EQ(in.leftGrab, 0.9f);

  // Back: re-acquired in the very step it is available; the left handle is not touched.
  w.timeline().addKey(w.nextFrameTime(), [](TimelineFrame& f) { hand(f, XRHand::Right).connected = true; });
  w.step();
  EXPECT_TRUE(in.rightDevice.isValid());
  // The fixture runs one physics step per frame, so the current count names the step just taken.
  // That is the ninth here (3 + 5 + 1), while the left handle dates from the first three, so a
  // needless new lookup on the left would change its number.
  EXPECT_EQ(in.rightDevice.acquiredAtStep(), w.world.time().physicsStepCount());
  EXPECT_TRUE(in.GrabPressedR);
  EXPECT_EQ(in.leftDevice.acquiredAtStep(), leftFoundAt);
}

TEST(VRInput, HapticFeedbackPulsesOneSideOnly) {
  PlayerWorld w;
  VRInput& in = addInput(w);
  // One step first, so that both sides have had the chance to acquire their controllers before a
  // pulse is sent.
  w.step();
  in.HapticFeedback(true, 0.5f, 0.1f);
  ASSERT_EQ(w.device().pulses().size(), 1u);
  EXPECT_EQ(w.device().pulses()[0].hand, XRHand::Left);
  EXPECT_FLOAT_EQ(w.device().pulses()[0].amplitude, 0.5f);
  EXPECT_FLOAT_EQ(w.device().pulses()[0].duration, 0.1f);
  in.HapticFeedback(false, 0.25f, 0.2f);
  // The pulse list accumulates and is not cleared between calls, so the new pulse is at index 1
  // and the lost one below must leave the size at 2.
  ASSERT_EQ(w.device().pulses().size(), 2u);
  EXPECT_EQ(w.device().pulses()[1].hand, XRHand::Right);

  // A pulse to an absent controller is lost, not redirected.
  w.timeline().addKey(w.nextFrameTime(), [](TimelineFrame& f) { hand(f, XRHand::Left).connected = false; });
  w.step();
  in.HapticFeedback(true, 1.0f, 0.1f);
  EXPECT_EQ(w.device().pulses().size(), 2u);
}

TEST(VRInput, PlayerAndPlayerDataReadTheSameControllers) {
  PlayerWorld w;
  // The streamed log text is evaluated only when the assertion fails, so back() is not called on a
  // log that may be empty after a successful spawn.
  ASSERT_NE(w.spawnRig(), nullptr) << w.world.log().entries().back().text;
  w.timeline().addKey(0.0, [](TimelineFrame& f) {
    hand(f, XRHand::Left).trigger = 0.4f;
    hand(f, XRHand::Right).grip = 0.75f;
    hand(f, XRHand::Right).primaryButton = true;
  });
  w.step(2);
  VRInput& player = w.on<VRInput>("Player");
  VRInput& data = w.on<VRInput>("PlayerData");
  // Without this check the loop could pass by testing one component twice.
  EXPECT_NE(&player, &data);
  for (VRInput* in : {&player, &data}) {
    EXPECT_FLOAT_EQ(in->leftTrigger, 0.4f);
    EXPECT_TRUE(in->TriggerPressedL);
    EXPECT_TRUE(in->GrabPressedR);
    EXPECT_TRUE(in->AButtonPressed);
    EXPECT_EQ(in->leftDevice.node(), XRHand::Left);
    EXPECT_EQ(in->rightDevice.node(), XRHand::Right);
  }
}
