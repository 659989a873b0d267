// The physics settings page against two ray grabs: which body it opens for, that it stays
// bound, what Apply writes and which hand's remembered gravity it changes.
#include "../interaction/ray/RayWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "sandbox/PhysicsConfigurator.h"

using namespace raytest;

namespace {

struct PageWorld : RayWorld {
  ZovRayInteractor* rays[2] = {};
  PhysicsConfigurator* page = nullptr;
  GameObject* mainPage = nullptr;
  GameObject* physicsPage = nullptr;
  engine::Slider *mass = nullptr, *drag = nullptr, *angularDrag = nullptr;
  engine::Toggle* gravity = nullptr;
  engine::Button* apply = nullptr;
  GrabObject a{}, b{};

  PageWorld() {
    rays[0] = &addRay(0);
    rays[1] = &addRay(1);
    engine::Scene& s = world.scene();
    GameObject& menu = s.createObject("Menu");
    menu.transform().setPosition({-1.5f, 1.3f, 0});
    menu.addComponent<engine::Canvas>();
    page = &menu.addComponent<PhysicsConfigurator>();
    mainPage = &s.createObject("MainMenu", &menu.transform());
    physicsPage = &s.createObject("PhysicsConfig", &menu.transform());
    auto slider = [&](const char* name, float hi) {
      auto& sl = s.createObject(name, &physicsPage->transform()).addComponent<engine::Slider>();
      sl.maxValue = hi;
      return &sl;
    };
    mass = slider("Mass", 20);
    drag = slider("Drag", 5);
    angularDrag = slider("AngularDrag", 5);
    gravity = &s.createObject("Gravity", &physicsPage->transform()).addComponent<engine::Toggle>();
    apply = &s.createObject("Apply", &physicsPage->transform()).addComponent<engine::Button>();
    apply->onClick.add([this] { page->ApplySettings(); });
    physicsPage->setActive(false);
    page->mass = mass;
    page->drag = drag;
    page->angularDrag = angularDrag;
    page->gravity = gravity;
    page->mainMenu = mainPage;
    page->physicsConfig = physicsPage;

    a = boxOnPedestal("A", leftHand->position() + Vec3{0, 0, 1.5f}, 0.2f, 2.0f);
    a.body->setDrag(0.5f);
    a.body->setAngularDrag(0.1f);
    b = boxOnPedestal("B", rightHand->position() + Vec3{0, 0, 1.5f}, 0.2f, 4.0f);
    b.body->setDrag(1.5f);
    frames(20);
  }
};

}  // namespace

TEST(PhysicsPage, OpensForTheLeftBodyStaysBoundAndAppliesToItsOwnHandOnly) {
  PageWorld w;
  EXPECT_EQ(w.page->ray(HandSide::LeftHand), w.rays[0]) << "found on the controller tagged LeftHand";
  EXPECT_FALSE(w.page->configSelected);

  // Left ray grab of A opens the page, filled from A (gravity from before the float).
  w.setGrip(0, 1.0f);
  w.frames(3);
  ASSERT_EQ(w.rays[0]->rigid.get(), w.a.body);
  EXPECT_TRUE(w.page->configSelected);
  EXPECT_EQ(w.page->selectedRigidBody.get(), w.a.body);
  EXPECT_TRUE(w.physicsPage->activeSelf());
  EXPECT_FALSE(w.mainPage->activeSelf());
  EXPECT_FLOAT_EQ(w.mass->getValue(), 2.0f);
  EXPECT_FLOAT_EQ(w.drag->getValue(), 0.5f);
  EXPECT_FLOAT_EQ(w.angularDrag->getValue(), 0.1f);
  EXPECT_TRUE(w.gravity->getIsOn());
  EXPECT_FALSE(w.a.body->useGravity()) << "floating";

  // A right ray grab of B keeps the page on A.
  w.setGrip(1, 1.0f);
  w.frames(3);
  ASSERT_EQ(w.rays[1]->rigid.get(), w.b.body);
  EXPECT_EQ(w.page->selectedRigidBody.get(), w.a.body);
  EXPECT_FLOAT_EQ(w.mass->getValue(), 2.0f);

  // Apply: A takes the page's values; only the left hand's remembered gravity changes.
  w.mass->SetValue(3.0f);
  w.drag->SetValue(0.7f);
  w.angularDrag->SetValue(0.2f);
  w.gravity->SetIsOn(false);
  w.apply->Press();
  EXPECT_FLOAT_EQ(w.a.body->mass(), 3.0f);
  EXPECT_FLOAT_EQ(w.a.body->drag(), 0.7f);
  EXPECT_FLOAT_EQ(w.a.body->angularDrag(), 0.2f);
  EXPECT_FALSE(w.a.body->useGravity());
  EXPECT_FALSE(w.rays[0]->gravityWasEnabled);
  EXPECT_TRUE(w.rays[1]->gravityWasEnabled) << "B's own gravity restore is not the page's";
  EXPECT_FLOAT_EQ(w.b.body->mass(), 4.0f);

  // Releasing A keeps what was applied; the page stays on A while B still floats.
  w.setGrip(0, 0.0f);
  w.frames(3);
  EXPECT_FALSE(w.rays[0]->rigid);
  EXPECT_FALSE(w.a.body->useGravity()) << "the applied choice persists after the release";
  EXPECT_FLOAT_EQ(w.a.body->mass(), 3.0f);
  EXPECT_TRUE(w.page->configSelected);
  EXPECT_EQ(w.page->selectedRigidBody.get(), w.a.body);

  // Releasing B restores B's gravity as it was and closes the page.
  w.setGrip(1, 0.0f);
  w.frames(3);
  EXPECT_TRUE(w.b.body->useGravity());
  EXPECT_FALSE(w.page->configSelected);
  EXPECT_FALSE(w.page->selectedRigidBody);
  EXPECT_FALSE(w.physicsPage->activeSelf());
  EXPECT_TRUE(w.mainPage->activeSelf());

  // Apply with no body selected changes nothing.
  w.mass->SetValue(9.0f);
  w.apply->Press();
  EXPECT_FLOAT_EQ(w.a.body->mass(), 3.0f);
  EXPECT_FLOAT_EQ(w.b.body->mass(), 4.0f);
}

TEST(PhysicsPage, BothHandsGrabbingShowTheLeftBody) {
  PageWorld w;
  w.moveBoth(w.hands[0].pos, 1.0f, w.hands[1].pos, 1.0f, 0.0);
  w.frames(3);
  ASSERT_TRUE(w.rays[0]->rigid && w.rays[1]->rigid);
  EXPECT_EQ(w.page->selectedRigidBody.get(), w.a.body);
}
