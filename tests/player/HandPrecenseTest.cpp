// The hand-model presence component: one spawned model per enable period, its animator's
// "Trigger" and "Grip" floats straight from the controller every frame.
#include "player/HandPrecense.h"

#include "engine/animation/AnimationSystem.h"
#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

#include <memory>

using engine::Animator;
using engine::GameObject;
using engine::TimelineFrame;
using engine::XRHand;
using zovtest::PlayerWorld;

namespace {

// Runs the presence component on a bare holder object under a scripted right controller. The
// fixture registers a two-float animator controller, builds a model that uses it and hands that
// model to the component as its prefab. A test then scripts the controller, steps the world and
// reads back the holder's children and the animator's floats. Enabling, disabling and stepping are
// separate actions whose order decides when a model appears or goes, so a step added or dropped
// changes what a test checks.
struct PresenceWorld : PlayerWorld {
  PresenceWorld() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "Hand";
    c->parameters = {{"Trigger", engine::ParameterType::Float, 0}, {"Grip", engine::ParameterType::Float, 0}};
    engine::AnimationSystem::of(world).assets().addController("Hand", c);
    GameObject& model = scene().createObject("HandModel");
    EXPECT_TRUE(model.addComponent<Animator>().setController(std::string_view("Hand")));
    assets->addTemplate("HandModel", model);
    prefab = &model;
    holder = &scene().createObject("RightController");
  }
  // The first enable has already run when addComponent returns, before the prefab and node are
  // set. That works because this enable spawns nothing and the first update, one step later, reads
  // both.
  HandPrecense& addPresence() {
    HandPrecense& p = holder->addComponent<HandPrecense>();
    p.handModelPrefab = prefab;
    p.Node = XRHand::Right;
    return p;
  }
  // A model destroyed by a disable can stay listed as a child until a step runs, so pending ones
  // are skipped. The prefab is a scene object of its own, not a child of the holder, and is not
  // counted.
  int modelsShown() const {
    int n = 0;
    for (engine::Transform* c : holder->transform().children())
      if (!c->gameObject().isPendingDestroy()) ++n;
    return n;
  }
  // The key sits at the time of the next frame, so the following step samples it, and its values
  // hold until a later key. The lambda copies its arguments because it runs after this call has
  // returned.
  void setRight(float trigger, float grip, bool tracked = true) {
    timeline().addKey(nextFrameTime(), [=](TimelineFrame& f) {
      f.xr.hands[1].trigger = trigger;
      f.xr.hands[1].grip = grip;
      f.xr.hands[1].connected = tracked;
    });
  }
  GameObject* prefab = nullptr;
  GameObject* holder = nullptr;
};

}  // namespace

TEST(HandPrecense, ShowsOneModelPerEnableAndDrivesTriggerAndGrip) {
  PresenceWorld w;
  w.setRight(0.3f, 0.8f);
  HandPrecense& p = w.addPresence();
  EXPECT_FALSE(p.WakeUp) << "the first enable only clears WakeUp";
  EXPECT_EQ(w.modelsShown(), 0) << "the first update spawns the model";
  w.step();
  ASSERT_EQ(w.modelsShown(), 1);
  ASSERT_TRUE(p.spawnedHandModel);
  EXPECT_EQ(p.spawnedHandModel->transform().parent(), &w.holder->transform());
  ASSERT_TRUE(p.handAnimator);
  EXPECT_EQ(&p.handAnimator->gameObject(), p.spawnedHandModel.get());
  EXPECT_TRUE(p.targetDevice.isValid());
  EXPECT_FLOAT_EQ(p.handAnimator->getFloat("Trigger"), 0.3f);
  EXPECT_FLOAT_EQ(p.handAnimator->getFloat("Grip"), 0.8f);

  w.setRight(0.9f, 0.1f);
  w.step();
  EXPECT_FLOAT_EQ(p.handAnimator->getFloat("Trigger"), 0.9f) << "every frame";
  EXPECT_FLOAT_EQ(p.handAnimator->getFloat("Grip"), 0.1f);

  p.setEnabled(false);
  w.step();
  EXPECT_EQ(w.modelsShown(), 0) << "disabling destroys the model";
  EXPECT_FALSE(p.spawnedHandModel);

  p.setEnabled(true);
  ASSERT_EQ(w.modelsShown(), 1) << "a later enable spawns a fresh copy at once";
  // The fresh animator has to pick up 0.9, still held by the last key, within one step; the count
  // of 1 shows that this update did not spawn again.
  w.step();
  EXPECT_FLOAT_EQ(p.handAnimator->getFloat("Trigger"), 0.9f);
  EXPECT_EQ(w.modelsShown(), 1);
}

TEST(HandPrecense, AMissingControllerShowsTheModelAtRestUntilTheNextEnable) {
  PresenceWorld w;
  // Trigger and grip are non-zero on the absent controller, so the zeros below show that its
  // values are not forwarded, not merely that nothing was pressed.
  w.setRight(0.6f, 0.9f, /*tracked=*/false);
  HandPrecense& p = w.addPresence();
  w.step();
  ASSERT_EQ(w.modelsShown(), 1);
  EXPECT_FALSE(p.targetDevice.isValid());
  EXPECT_EQ(p.handAnimator->getFloat("Trigger"), 0.0f);
  EXPECT_EQ(p.handAnimator->getFloat("Grip"), 0.0f);

  w.setRight(0.6f, 0.9f, /*tracked=*/true);
  w.step(3);
  EXPECT_EQ(p.handAnimator->getFloat("Grip"), 0.0f) << "looked up again only on the next enable";

  // With no step between off and on, the old model may still await destruction when the new one
  // spawns; only one may be left after the step.
  p.setEnabled(false);
  p.setEnabled(true);
  w.step();
  EXPECT_TRUE(p.targetDevice.isValid());
  EXPECT_FLOAT_EQ(p.handAnimator->getFloat("Grip"), 0.9f);
  EXPECT_EQ(w.modelsShown(), 1);
}

TEST(HandPrecense, ReEnabledBeforeItsFirstUpdateStillShowsOneModel) {
  PresenceWorld w;
  w.setRight(0, 0, /*tracked=*/false);  // so the first update initialises again
  HandPrecense& p = w.addPresence();
  p.setEnabled(false);
  p.setEnabled(true);  // spawns (WakeUp already cleared)
  w.step();            // first update: no controller, initialises again
  EXPECT_EQ(w.modelsShown(), 1);
  p.setEnabled(false);
  w.step();
  EXPECT_EQ(w.modelsShown(), 0) << "no orphan copy left on screen";
}

TEST(HandPrecense, WithoutASpawnedAnimatorItDrivesTheOneOnItsOwnObject) {
  PresenceWorld w;
  w.setRight(0.5f, 0.25f);
  Animator& own = w.holder->addComponent<Animator>();
  own.setController(std::string_view("Hand"));
  HandPrecense& p = w.addPresence();
  // Cleared before the first step, because that is when the prefab would be spawned.
  p.handModelPrefab = nullptr;  // nothing to spawn
  w.step();
  EXPECT_EQ(p.handAnimator.get(), &own);
  EXPECT_FLOAT_EQ(own.getFloat("Trigger"), 0.5f);
  EXPECT_FLOAT_EQ(own.getFloat("Grip"), 0.25f);
}
