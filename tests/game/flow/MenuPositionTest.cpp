// The floating menu on hand-built objects: where it hovers and how it follows the head, and
// the small label and canvas helpers that also look at the head.
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/flow/HoveringInfo.h"
#include "game/flow/InitCamToCanvas.h"
#include "game/flow/MenuPosition.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

namespace {

constexpr float kStep = 1.0f / 90.0f;

// A rig root at floor height 0.2 m with the head 1.5 m above it, looking along +z (no XR
// device: the head stays where the test puts it).
struct HeadRig {
  engine::World world;
  GameObject& rig = world.scene().createObject("Rig");
  GameObject& head = world.scene().createObject("Head", &rig.transform());
  HeadRig() {
    world.time().setFixedDeltaTime(kStep);  // one physics step per frame
    rig.transform().setPosition({0, 0.2f, 0});
    head.setTag("MainCamera");
    head.transform().setLocalPosition({0, 1.5f, 0});
  }
};

void expectNear(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(MenuPosition, FirstUpdatePlacesTheMenuBeforeTheHead) {
  HeadRig r;
  r.head.transform().setRotation(Quat::euler(-20, 90, 0));  // looking right and up
  GameObject& menu = r.world.scene().createObject("Menu");
  MenuPosition& m = menu.addComponent<MenuPosition>();
  m.Limit = 100;  // keep it where the first update put it
  r.world.frame(kStep);
  const engine::Transform& h = r.head.transform();
  expectNear(menu.transform().position(), h.position() + h.forward() * 2.0f, 1e-4f);
  // The hover point: 2 m ahead in the horizontal plane of the look, 1 m above the rig's floor.
  const Vec3 f = h.forward().normalized();
  expectNear(m.hoverPoint(), {h.position().x + f.x * 2, 0.2f + 1.0f, h.position().z + f.z * 2}, 1e-4f);
}

TEST(MenuPosition, FollowsByDistanceToItsHoverPoint) {
  // Hover point (0, 1.2, 2): head at (0, 1.7, 0) looking along +z, floor 0.2 m.
  const Vec3 hover{0, 1.2f, 2};
  struct Case {
    const char* what;
    Vec3 start;
    bool dontMove;
    Vec3 expected;  // after one step
  };
  const Case cases[] = {
      {"within Limit: stays", hover + Vec3{0.3f, 0, 0}, false, hover + Vec3{0.3f, 0, 0}},
      {"between Limit and resetLimit: glides 10% of the gap per second", hover + Vec3{1.5f, 0, 0}, false,
       hover + Vec3{1.5f - 1.5f * kStep * 0.1f, 0, 0}},
      {"beyond resetLimit: jumps in the same step", hover + Vec3{0, 0, 2.5f}, false, hover},
      {"dontMove: stays even far away", hover + Vec3{0, 0, 5}, true, hover + Vec3{0, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadRig r;
    GameObject& menu = r.world.scene().createObject("Menu");
    MenuPosition& m = menu.addComponent<MenuPosition>();
    m.dontMove = c.dontMove;
    r.world.frame(kStep);  // first update (places it), one step
    menu.transform().setPosition(c.start);
    r.world.frame(kStep);
    expectNear(menu.transform().position(), c.expected, 1e-5f);
    if (!c.dontMove) {
      // Its forward points away from the head, so the face read from -z looks at the player.
      const Vec3 away = (menu.transform().position() - r.head.transform().position()).normalized();
      expectNear(menu.transform().forward(), away, 1e-4f);
    }
  }
}

TEST(MenuPosition, ScaleRampsAndTheContentIsActiveOnlyWhileShown) {
  HeadRig r;
  GameObject& menu = r.world.scene().createObject("Menu");
  GameObject& content = r.world.scene().createObject("Content", &menu.transform());
  MenuPosition& m = menu.addComponent<MenuPosition>();
  m.scaler = &content.transform();
  m.openSpeed = 2;  // half a second from shut to open
  r.world.frame(kStep);
  EXPECT_FALSE(content.activeSelf());
  m.OpenMenu(true);
  for (int i = 0; i < 20; ++i) r.world.frame(kStep);
  EXPECT_NEAR(m.scale, 20 * kStep * 2, 1e-4f);
  EXPECT_TRUE(content.activeSelf());
  EXPECT_NEAR(content.transform().localScale().x, m.scale, 1e-6f);
  for (int i = 0; i < 40; ++i) r.world.frame(kStep);
  EXPECT_EQ(m.scale, 1.0f);
  m.ExitMenu();
  for (int i = 0; i < 60; ++i) r.world.frame(kStep);
  EXPECT_EQ(m.scale, 0.0f);
  EXPECT_FALSE(content.activeSelf());
}

TEST(HoveringInfo, HoversAtAnOffsetInTheHeadsFrameAndFacesAway) {
  HeadRig r;
  r.head.transform().setRotation(Quat::euler(0, 90, 0));  // looking along +x
  GameObject& source = r.world.scene().createObject("Source");
  source.transform().setPosition({3, 1, 0});
  GameObject& label = r.world.scene().createObject("Label");
  HoveringInfo& h = label.addComponent<HoveringInfo>();
  h.source = &source.transform();
  h.offset = {0.5f, 0.3f, 0};  // right and up as the head sees it
  r.world.frame(kStep);
  // The head's right is world -z when it looks along +x.
  expectNear(label.transform().position(), {3, 1.3f, -0.5f}, 1e-4f);
  const Vec3 away = (label.transform().position() - r.head.transform().position()).normalized();
  expectNear(label.transform().forward(), away, 1e-4f);
}

TEST(InitCamToCanvas, TheCanvasTakesTheHeadAsItsEventCamera) {
  HeadRig r;
  GameObject& menu = r.world.scene().createObject("Menu");
  engine::Canvas& canvas = menu.addComponent<engine::Canvas>();
  menu.addComponent<InitCamToCanvas>();
  r.world.frame(kStep);
  EXPECT_EQ(canvas.eventCamera.get(), &r.head.transform());
}
