// The pointer rules: touch presses once per entry, rays hover and click on release over the
// element they went down on, sliders follow a held ray and clamp, and the frame loop keeps the
// hovered and pressed read-outs.
#include "MenuFixture.h"

#include "engine/ui/PointerRules.h"
#include "engine/ui/UISystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::PointerKind;
using engine::PointerSample;
using engine::PointerState;
using engine::Vec3;
using uitest::Menu;

namespace {

// A touch is described only by its point and its radius in metres. The direction and the pressed
// flag keep their defaults, so a press has to come from the path of points over several frames.
PointerSample touchAt(const Vec3& p, float radius = 0) {
  PointerSample s;
  s.kind = PointerKind::Touch;
  s.origin = p;
  s.radius = radius;
  return s;
}

// The ray runs straight along +z from z = 0, so it meets the canvas plane at exactly (u, v). This
// also holds for points beyond the canvas edge, which the off-canvas steps rely on.
PointerSample rayAt(float u, float v, bool pressed) {
  PointerSample s;
  s.kind = PointerKind::Ray;
  s.origin = {u / 1000, 1 + v / 1000, 0};  // 1 m in front of the canvas
  s.direction = {0, 0, 1};
  s.pressed = pressed;
  return s;
}

// One row of the touch table; the clicks are the total over the whole path.
struct TouchCase {
  std::string name;
  std::vector<Vec3> path;  // one touch point per frame
  float radius;
  int clicks;
};

TEST(MenuTouch, OnePressPerEntryIntoAButtonsVolume) {
  // The button is 100 x 40 units centred at (-100, 50), so it covers u from -150 to -50 and v from
  // 30 to 70. Depth counts on both sides of the face: 0.019 behind it and 0.015 in front are both
  // inside.
  const Vec3 out = Menu::at(-100, 50, -0.1f);  // 10 cm in front: outside the 2 cm volume
  const Vec3 in = Menu::at(-100, 50, 0.01f);
  const Vec3 inFront = Menu::at(-100, 50, -0.015f), deep = Menu::at(-100, 50, 0.019f);
  const Vec3 bare = Menu::at(0, 50, 0.0f);  // on the panel, beside the button
  // The radius extends the reach in depth and sideways. A point 0.025 m in front with radius 0.01
  // comes within 0.015 m, inside the volume; u = -160 is 0.01 m past the left edge, which a radius
  // of 0.015 covers. A path that starts inside counts as an entry.
  const std::vector<TouchCase> cases = {
      {"enter, stay, exit, re-enter", {out, in, deep, inFront, out, in}, 0, 2},
      {"a hand resting inside", std::vector<Vec3>(30, in), 0, 1},
      {"sliding off onto the bare panel and back", {in, bare, in, bare}, 0, 2},
      {"moving about inside the volume", {in, deep, inFront, in, Menu::at(-130, 60, 0.0f)}, 0, 1},
      {"hovering just beyond the volume", {Menu::at(-100, 50, -0.025f)}, 0, 0},
      {"the same with a fingertip radius that reaches in", {Menu::at(-100, 50, -0.025f)}, 0.01f, 1},
      {"beside the rectangle, reached by the radius", {Menu::at(-160, 50, 0.0f)}, 0.015f, 1},
  };
  for (const TouchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Menu m;
    // One state is carried through all frames of a row, because telling a stay from an entry needs
    // the previous frame. A new one per row keeps an earlier row's touch from leaking in.
    PointerState st;
    const std::vector<engine::Canvas*> canvases{m.canvas};
    for (const Vec3& p : c.path) engine::updatePointer(st, touchAt(p, c.radius), canvases);
    EXPECT_EQ(m.clicks, c.clicks);
  }
}

TEST(MenuTouch, ATouchFlipsAToggleOnceAndSetsASliderWhereItIs) {
  Menu m;
  PointerState st;
  const std::vector<engine::Canvas*> canvases{m.canvas};
  // Ten frames at the same spot are one entry and so one flip. A flip per frame would end switched
  // off, with ten notifications.
  for (int i = 0; i < 10; ++i) engine::updatePointer(st, touchAt(Menu::at(100, 50, 0.0f)), canvases);
  EXPECT_TRUE(m.toggle->getIsOn());
  EXPECT_EQ(m.toggled, 1);
  // Into the slider at 30 % of its width, then along it while still inside.
  engine::updatePointer(st, touchAt(Menu::at(-40, -80, 0.0f)), canvases);
  // The slider spans u from -100 to 100, so u = -40 is (-40 + 100) / 200 = 0.3 of the range 0 to
  // 10. The later u = 60 gives 0.8, hence 8. Unlike a button, the slider keeps reacting while the
  // touch stays inside.
  EXPECT_NEAR(m.slider->getValue(), 3.0f, 1e-5f);
  engine::updatePointer(st, touchAt(Menu::at(60, -80, 0.0f)), canvases);
  EXPECT_NEAR(m.slider->getValue(), 8.0f, 1e-5f);
  EXPECT_EQ(m.slid, 2);
}

TEST(MenuRay, ClicksOnlyWhenReleasedOverTheElementItWentDownOn) {
  struct Step {
    float u, v;
    bool pressed;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    int clicks;
  };
  // What lies under the ray in the first pressed frame decides. u = 0 is bare panel and u = -600
  // is beyond the canvas, which ends at -200; sliding from either onto the button while held must
  // not arm it. A row may start pressed, since a fresh state counts as not held.
  const std::vector<Case> cases = {
      {"press and release over the button", {{-100, 50, false}, {-100, 50, true}, {-90, 55, true}, {-90, 55, false}}, 1},
      {"held across many frames, one click", {{-100, 50, true}, {-100, 50, true}, {-100, 50, true}, {-100, 50, false}}, 1},
      {"pressed over it, released beside it", {{-100, 50, true}, {0, 50, true}, {0, 50, false}}, 0},
      {"pressed beside it, released over it", {{0, 50, true}, {-100, 50, true}, {-100, 50, false}}, 0},
      {"pressed off the canvas", {{-600, 50, true}, {-100, 50, true}, {-100, 50, false}}, 0},
      {"two presses", {{-100, 50, true}, {-100, 50, false}, {-100, 50, true}, {-100, 50, false}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu m;
    PointerState st;
    const std::vector<engine::Canvas*> canvases{m.canvas};
    for (const Step& s : c.steps) engine::updatePointer(st, rayAt(s.u, s.v, s.pressed), canvases);
    EXPECT_EQ(m.clicks, c.clicks);
  }
}

TEST(MenuRay, TheFrameLoopKeepsHoverAndPressedStatesForTheScreenPointer) {
  Menu m;
  engine::UISystem& ui = m.world.addSystem<engine::UISystem>(m.world);
  const float dt = 1.0f / 90;
  // World (-0.1, 1.05) is the button's centre, canvas point (-100, 50). Each step sets the pointer
  // and then runs a frame before reading the results.
  ui.setScreenPointer({-0.1f, 1.05f, 0}, {0, 0, 1}, false);
  m.world.frame(dt);
  EXPECT_TRUE(m.button->isHovered());
  EXPECT_FALSE(m.button->isPressed());
  EXPECT_FALSE(m.toggle->isHovered());
  EXPECT_TRUE(ui.screenPointer().onCanvas);
  EXPECT_NEAR(ui.screenPointer().hit.z, 1.0f, 1e-5f);

  ui.setScreenPointer({-0.1f, 1.05f, 0}, {0, 0, 1}, true);
  m.world.frame(dt);
  EXPECT_TRUE(m.button->isPressed());
  EXPECT_EQ(m.clicks, 0);
  ui.setScreenPointer({-0.1f, 1.05f, 0}, {0, 0, 1}, false);
  m.world.frame(dt);
  EXPECT_FALSE(m.button->isPressed());
  EXPECT_EQ(m.clicks, 1);

  // Away from the canvas: nothing hovered; the mouse leaving lets go without a click.
  ui.setScreenPointer({-0.1f, 1.05f, 0}, {1, 0, 0}, false);
  // A ray along +x is parallel to the canvas plane and never reaches it.
  m.world.frame(dt);
  EXPECT_FALSE(m.button->isHovered());
  EXPECT_FALSE(ui.screenPointer().onCanvas);
  ui.setScreenPointer({-0.1f, 1.05f, 0}, {0, 0, 1}, true);
  m.world.frame(dt);
  // The pointer is cleared while the button is held down. A release at this spot would click, as
  // it did above, so the unchanged count shows that a vanishing pointer cancels the press.
  ui.clearScreenPointer();
  m.world.frame(dt);
  EXPECT_FALSE(m.button->isPressed());
  EXPECT_EQ(m.clicks, 1);

  // A disabled button takes no pointer.
  m.button->interactable = false;
  ui.setScreenPointer({-0.1f, 1.05f, 0}, {0, 0, 1}, false);
  m.world.frame(dt);
  EXPECT_FALSE(m.button->isHovered());
}

TEST(MenuRay, ANearerCanvasBlocksTheOneBehindIt) {
  Menu m;
  engine::GameObject& front = m.world.scene().createObject("Front");
  front.transform().setPosition({0, 1, 0.5f});
  engine::Canvas& c = front.addComponent<engine::Canvas>();
  c.size = {0.4f, 0.3f};
  // The nearer canvas comes second in the list, so it has to win by distance, 0.5 m against 1 m,
  // and not by order. It holds no elements but still takes the ray, which gives a target with a
  // canvas and a null element.
  const engine::PointerTarget t = engine::findPointerTarget({m.canvas, &c}, rayAt(-100, 50, false));
  EXPECT_EQ(t.canvas, &c);
  EXPECT_EQ(t.element, nullptr);
  EXPECT_NEAR(t.distance, 0.5f, 1e-5f);
  front.setActive(false);
  EXPECT_EQ(engine::findPointerTarget({m.canvas, &c}, rayAt(-100, 50, false)).element, m.button);
}

TEST(MenuSlider, DragFollowsTheHeldRayAndClampsWithWholeNumbers) {
  struct Case {
    std::string name;
    float minValue, maxValue;
    bool whole;
    std::vector<float> dragU;  // ray x (canvas units) per held frame after the press at -100
    std::vector<float> values; // expected value after each
  };
  // Before rounding and clamping, the expected value is min + (u + 100) / 200 * (max - min). For u
  // = -32 in 0 to 10 that is 3.4, or 3 in whole numbers; u = 400 gives 25, held at 10.
  const std::vector<Case> cases = {
      {"whole numbers round", 0, 10, true, {-32, 4, 37}, {3, 5, 7}},
      {"fractions kept", 0, 10, false, {-32, 0}, {3.4f, 5}},
      {"past either end clamps", 0, 10, true, {150, 400, -250}, {10, 10, 0}},
      {"reversed range runs from the larger end", 10, 0, false, {-100, 100}, {10, 0}},
      {"a range holding no whole number keeps fractions", 0.2f, 0.8f, true, {0}, {0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu m;
    m.slider->minValue = c.minValue;
    m.slider->maxValue = c.maxValue;
    m.slider->wholeNumbers = c.whole;
    // The range is set first because the setter constrains the value to it. Starting from the left
    // end's value means the press at -100 changes nothing.
    m.slider->SetValueWithoutNotify(c.minValue);
    PointerState st;
    const std::vector<engine::Canvas*> canvases{m.canvas};
    engine::updatePointer(st, rayAt(-100, -80, true), canvases);  // down at the left end
    for (size_t i = 0; i < c.dragU.size(); ++i) {
      // Off the slider's height and past the canvas edge the held ray still drags.
      engine::updatePointer(st, rayAt(c.dragU[i], -140, true), canvases);
      EXPECT_NEAR(m.slider->getValue(), c.values[i], 1e-5f) << "drag " << i;
    }
    engine::updatePointer(st, rayAt(0, 200, false), canvases);
    // Read after the release, so only the unheld move that follows could alter it. In the first
    // row a drag to u = 90 would give about 9.5, rounded to 10, instead of 7.
    const float kept = m.slider->getValue();
    engine::updatePointer(st, rayAt(90, -80, false), canvases);  // not held: no drag
    EXPECT_EQ(m.slider->getValue(), kept);
  }
}

}  // namespace
