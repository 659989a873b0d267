// The desktop device's mapping from key and mouse events to device state, as a table: each
// case feeds a few events to fresh controls and checks the state a game would read.
#include "engine/xr/DesktopXRDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using engine::DesktopInputEvent;
using engine::DesktopKey;
using engine::DesktopMouseButton;
using engine::XRState;
using E = DesktopInputEvent;
using B = DesktopMouseButton;
using K = DesktopKey;

// The events are applied in order to fresh controls, and the check then sees only the final state,
// not the steps between.
struct Case {
  const char* name;
  std::vector<DesktopInputEvent> events;
  std::function<void(const XRState&)> check;
};

constexpr float kEps = 1e-4f;

TEST(DesktopXRDevice, EventTableMapsToDeviceState) {
  // The same settings drive the mapping and the expected values, so changing a default such as the
  // reach does not break the rows that refer to it. The checks capture it by reference, which
  // works because the table lives in the same scope.
  const engine::DesktopSettings s;
  const std::vector<Case> cases = {
      {"nothing pressed: standing, hands in front, everything released", {},
       [&](const XRState& st) {
         EXPECT_NEAR(st.head.position.y, s.standingHeight, kEps);
         // With no yaw the view runs along +z, so the reach appears directly as the z of both
         // hands. Index 0 is the left hand, at negative x, and index 1 the right.
         for (const auto& h : st.hands) {
           EXPECT_EQ(h.grip, 0.0f);
           EXPECT_EQ(h.trigger, 0.0f);
           EXPECT_FALSE(h.primaryButton || h.secondaryButton || h.menuButton || h.thumbstickClick);
           EXPECT_EQ(h.thumbstick.x, 0.0f);
           EXPECT_NEAR(h.pose.position.z, s.defaultReach, kEps);  // looking along +z
         }
         EXPECT_LT(st.hands[0].pose.position.x, 0.0f);
         EXPECT_GT(st.hands[1].pose.position.x, 0.0f);
       }},
      {"left button grips the left hand only", {E::buttonDown(B::Left)},
       [](const XRState& st) {
         EXPECT_EQ(st.hands[0].grip, 1.0f);
         EXPECT_EQ(st.hands[1].grip, 0.0f);
       }},
      {"right button grips the right hand only", {E::buttonDown(B::Right)},
       [](const XRState& st) {
         EXPECT_EQ(st.hands[0].grip, 0.0f);
         EXPECT_EQ(st.hands[1].grip, 1.0f);
       }},
      {"button released lets go", {E::buttonDown(B::Right), E::buttonUp(B::Right)},
       [](const XRState& st) { EXPECT_EQ(st.hands[1].grip, 0.0f); }},
      {"G and H grip from the keyboard", {E::keyDown(K::G), E::keyDown(K::H)},
       [](const XRState& st) {
         EXPECT_EQ(st.hands[0].grip, 1.0f);
         EXPECT_EQ(st.hands[1].grip, 1.0f);
       }},
      {"Q and E pull the triggers", {E::keyDown(K::Q), E::keyDown(K::E), E::keyUp(K::Q)},
       [](const XRState& st) {
         // Q is released again while E stays down, so the row covers both the pull and the letting
         // go, and shows that one hand's key leaves the other's trigger alone.
         EXPECT_EQ(st.hands[0].trigger, 0.0f);
         EXPECT_EQ(st.hands[1].trigger, 1.0f);
       }},
      {"W forward on the left stick", {E::keyDown(K::W)},
       [](const XRState& st) {
         EXPECT_EQ(st.hands[0].thumbstick.y, 1.0f);
         EXPECT_EQ(st.hands[1].thumbstick.y, 0.0f);
       }},
      {"W and D diagonal stays on the unit disc", {E::keyDown(K::W), E::keyDown(K::D)},
       [](const XRState& st) {
         // Two full axes would give (1, 1), of length 1.41. Scaled back to length 1, each part is
         // the square root of 0.5, about 0.707, so walking diagonally is no faster than walking
         // straight.
         EXPECT_NEAR(st.hands[0].thumbstick.x, std::sqrt(0.5f), kEps);
         EXPECT_NEAR(st.hands[0].thumbstick.y, std::sqrt(0.5f), kEps);
       }},
      {"A and D together cancel", {E::keyDown(K::A), E::keyDown(K::D)},
       [](const XRState& st) { EXPECT_EQ(st.hands[0].thumbstick.x, 0.0f); }},
      {"right arrow and C turn on the right stick", {E::keyDown(K::Right), E::keyDown(K::C)},
       [](const XRState& st) { EXPECT_EQ(st.hands[1].thumbstick.x, 1.0f); }},
      {"Z turns left", {E::keyDown(K::Z)}, [](const XRState& st) { EXPECT_EQ(st.hands[1].thumbstick.x, -1.0f); }},
      {"face buttons", {E::keyDown(K::X), E::keyDown(K::Y), E::keyDown(K::Space), E::keyDown(K::B), E::keyDown(K::M)},
       [](const XRState& st) {
         // Five keys are held and five flags are set. The sixth, the right hand's menu button,
         // must stay released.
         EXPECT_TRUE(st.hands[0].primaryButton && st.hands[0].secondaryButton && st.hands[0].menuButton);
         EXPECT_TRUE(st.hands[1].primaryButton && st.hands[1].secondaryButton);
         EXPECT_FALSE(st.hands[1].menuButton);
       }},
      {"stick clicks", {E::keyDown(K::LeftShift), E::keyDown(K::RightCtrl)},
       [](const XRState& st) {
         EXPECT_TRUE(st.hands[0].thumbstickClick);
         EXPECT_TRUE(st.hands[1].thumbstickClick);
       }},
      {"Left Ctrl crouches", {E::keyDown(K::LeftCtrl)},
       [&](const XRState& st) {
         // Crouching lowers the head by the crouch drop, and the hands hang below the head, so
         // they have to come down with it.
         EXPECT_NEAR(st.head.position.y, s.standingHeight - s.crouchDrop, kEps);
         EXPECT_LT(st.hands[0].pose.position.y, s.standingHeight - s.crouchDrop);
       }},
      {"mouse right by 600 px turns the head 90 degrees right; the hands follow", {E::motion(600, 0)},
       [&](const XRState& st) {
         // The 90 degrees for 600 px amount to 0.15 degrees per pixel. The turn carries forward
         // from +z to +x, so the reach now shows up in the hand's x, while its sideways offset of
         // 0.2 moves onto the z axis.
         const engine::Vec3 f = st.head.rotation * engine::Vec3::forward();
         EXPECT_NEAR(f.x, 1.0f, 1e-3f);
         EXPECT_NEAR(f.z, 0.0f, 1e-3f);
         EXPECT_NEAR(st.hands[1].pose.position.x, s.defaultReach, 1e-3f);
       }},
      {"mouse down looks down, clamped short of straight down", {E::motion(0, 10000)},
       [&](const XRState& st) {
         // A pitch beyond 90 degrees would make the forward z negative and turn the view upside
         // down. Nearly -1 in y with z still positive means the clamp stopped just short of that.
         const engine::Vec3 f = st.head.rotation * engine::Vec3::forward();
         EXPECT_LT(f.y, -0.99f);
         EXPECT_GT(f.z, 0.0f);  // not flipped over
       }},
      {"Alt + mouse moves the hands, not the head", {E::keyDown(K::LeftAlt), E::motion(50, -25)},
       [&](const XRState& st) {
         // A rotation whose w is 1 is the identity, so the head has not turned. The hands rest 0.2
         // m to the side and 0.25 m below the head. Mouse y grows downwards, so a motion of -25
         // raises them.
         EXPECT_NEAR(st.head.rotation.w, 1.0f, kEps);
         EXPECT_NEAR(st.hands[1].pose.position.x, 0.2f + 50 * s.handMetresPerPixel, kEps);
         EXPECT_NEAR(st.hands[1].pose.position.y, s.standingHeight - 0.25f + 25 * s.handMetresPerPixel, kEps);
       }},
      {"1 then Alt + mouse moves the left hand only", {E::keyDown(K::Num1), E::keyDown(K::LeftAlt), E::motion(0, -50)},
       [&](const XRState& st) {
         // The choice of hand must come before the motion, as it affects only motion that follows.
         EXPECT_NEAR(st.hands[0].pose.position.y, s.standingHeight - 0.25f + 50 * s.handMetresPerPixel, kEps);
         EXPECT_NEAR(st.hands[1].pose.position.y, s.standingHeight - 0.25f, kEps);
       }},
      {"2 moves the right hand only; 3 both again",
       {E::keyDown(K::Num2), E::keyDown(K::LeftAlt), E::motion(100, 0), E::keyDown(K::Num3), E::motion(0, 100)},
       [&](const XRState& st) {
         // The first motion happens while only the right hand is chosen, so the left keeps its x
         // of -0.2. After key 3 the second motion lowers both, and the right hand keeps the shift
         // it already had: changing the choice does not reset it.
         EXPECT_NEAR(st.hands[0].pose.position.x, -0.2f, kEps);
         EXPECT_NEAR(st.hands[1].pose.position.x, 0.2f + 100 * s.handMetresPerPixel, kEps);
         EXPECT_NEAR(st.hands[0].pose.position.y, s.standingHeight - 0.25f - 100 * s.handMetresPerPixel, kEps);
         EXPECT_NEAR(st.hands[1].pose.position.y, s.standingHeight - 0.25f - 100 * s.handMetresPerPixel, kEps);
       }},
      {"Alt moves are clamped", {E::keyDown(K::LeftAlt), E::motion(1e6f, 0)},
       [&](const XRState& st) { EXPECT_NEAR(st.hands[1].pose.position.x, 0.2f + s.maxHandShift, kEps); }},
      {"wheel pushes the hands out, clamped at the longest reach", {E::wheelBy(100)},
       [&](const XRState& st) { EXPECT_NEAR(st.hands[0].pose.position.z, s.maxReach, kEps); }},
      {"R resets look and reach", {E::motion(300, 100), E::wheelBy(3), E::keyDown(K::R)},
       [&](const XRState& st) {
         // The look and the reach are both moved first, so that the reset has something to undo.
         EXPECT_NEAR(st.head.rotation.w, 1.0f, kEps);
         EXPECT_NEAR(st.hands[0].pose.position.z, s.defaultReach, kEps);
       }},
      {"losing focus releases held keys and buttons", {E::keyDown(K::W), E::buttonDown(B::Left), E::focusLost()},
       [](const XRState& st) {
         // No key-up or button-up event is sent here. The focus loss has to clear the held inputs
         // itself, or the player would keep walking and gripping.
         EXPECT_EQ(st.hands[0].thumbstick.y, 0.0f);
         EXPECT_EQ(st.hands[0].grip, 0.0f);
       }},
      {"non-finite motion is ignored", {E::motion(NAN, INFINITY), E::wheelBy(NAN)},
       [&](const XRState& st) {
         // A NaN that got into the stored angles or reach would stay through every later addition,
         // so such events must leave both untouched.
         EXPECT_NEAR(st.head.rotation.w, 1.0f, kEps);
         EXPECT_NEAR(st.hands[0].pose.position.z, s.defaultReach, kEps);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh controls per row keep held keys and accumulated motion from carrying over. The reach
    // is part of the controls, so it is set from the settings here, and the wheel then moves it
    // from that start.
    engine::DesktopControls controls;
    controls.reach = s.defaultReach;
    for (const auto& e : c.events) engine::applyDesktopEvent(controls, e, s);
    c.check(engine::desktopXRState(controls, s));
  }
}

TEST(DesktopXRDevice, NamedAxesAndButtons) {
  engine::DesktopXRDevice d;
  d.handle(E::keyDown(K::D));
  d.handle(E::keyDown(K::S));
  d.handle(E::keyDown(K::Space));
  d.handle(E::buttonDown(B::Left));
  // The named axes and buttons are read straight after the events, with no update() between,
  // unlike state(). D and S give +1 and -1, and an unknown axis name reads as 0 instead of
  // failing.
  EXPECT_EQ(d.axis("Horizontal"), 1.0f);
  EXPECT_EQ(d.axis("Vertical"), -1.0f);
  EXPECT_EQ(d.axis("Nope"), 0.0f);
  EXPECT_TRUE(d.button("Jump"));
  EXPECT_TRUE(d.button("Fire1"));
  EXPECT_FALSE(d.button("Fire2"));
  EXPECT_EQ(d.name(), "Desktop");
}

TEST(DesktopXRDevice, StateChangesOnlyOnUpdate) {
  engine::DesktopXRDevice d;
  d.update(0.0);
  d.handle(E::buttonDown(B::Left));
  // The event has been handled, but state() still shows the last update, so all readers within one
  // frame see the same hands.
  EXPECT_EQ(d.state().hands[0].grip, 0.0f);  // a frame samples the device once
  d.update(0.01);
  EXPECT_EQ(d.state().hands[0].grip, 1.0f);
}

TEST(DesktopXRDevice, HapticPulseFlashesItsHandForItsDuration) {
  engine::DesktopXRDevice d;
  // The update sets the device's clock, from which a pulse is timed. Sent at 1.0 for 0.5 s, it
  // ends at 1.5, so it still shows at 1.4 and is gone at 1.6.
  d.update(1.0);
  d.sendHapticImpulse(engine::XRHand::Right, 0.7f, 0.5f);
  EXPECT_FLOAT_EQ(d.hapticLevel(engine::XRHand::Right), 0.7f);
  EXPECT_EQ(d.hapticLevel(engine::XRHand::Left), 0.0f);
  d.update(1.4);
  EXPECT_FLOAT_EQ(d.hapticLevel(engine::XRHand::Right), 0.7f);
  d.update(1.6);
  EXPECT_EQ(d.hapticLevel(engine::XRHand::Right), 0.0f);
  // A very short pulse still shows for a few frames; bad values are ignored.
  d.sendHapticImpulse(engine::XRHand::Left, 2.0f, 0.001f);
  d.update(1.65);
  // The pulse of 0.001 s sent at 1.6 is still visible 0.05 s later, so a minimum showing time
  // applies, and its strength of 2.0 is limited to 1.0.
  EXPECT_FLOAT_EQ(d.hapticLevel(engine::XRHand::Left), 1.0f);
  // The NaN strength is dropped without replacing or ending the pulse already showing.
  d.sendHapticImpulse(engine::XRHand::Left, NAN, 1.0f);
  EXPECT_FLOAT_EQ(d.hapticLevel(engine::XRHand::Left), 1.0f);
}

}  // namespace
