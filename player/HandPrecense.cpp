#include "player/HandPrecense.h"

#include "engine/assets/Instantiate.h"
#include "engine/scene/Scene.h"

void HandPrecense::TryInitialize() {
  // A second copy would stay on screen forever (only the newest is destroyed on disable), so
  // an earlier one goes first. This happens when the object is re-enabled before its first
  // update, which then initialises again because no controller was found.
  if (engine::GameObject* old = spawnedHandModel.get()) scene().destroy(old);
  spawnedHandModel.reset();
  if (engine::GameObject* prefab = handModelPrefab.get()) {
    engine::GameObject& copy = engine::instantiate(*prefab, &transform());
    spawnedHandModel = &copy;
    handAnimator = copy.getComponentInChildren<engine::Animator>();
  }
  targetDevice = ControllerDevice::find(world(), Node);
}

void HandPrecense::onEnable() {
  if (WakeUp) {
    WakeUp = false;  // the first update does the set-up
    return;
  }
  TryInitialize();
}

void HandPrecense::onFirstUpdate() {
  if (!targetDevice.isValid()) TryInitialize();
}

void HandPrecense::onUpdate() {
  if (!handAnimator) handAnimator = gameObject().getComponent<engine::Animator>();
  engine::Animator* animator = handAnimator.get();
  float trigger = 0, grip = 0;  // a failed read stores 0
  targetDevice.tryGetTrigger(trigger);
  targetDevice.tryGetGrip(grip);
  if (!animator) return;
  animator->setFloat("Trigger", trigger);
  animator->setFloat("Grip", grip);
}

void HandPrecense::onDisable() {
  if (engine::GameObject* model = spawnedHandModel.get()) scene().destroy(model);
  spawnedHandModel.reset();
}

void HandPrecense::visit(engine::FieldVisitor& v) {
  v.field("handModelPrefab", handModelPrefab);
  v.field("Node", Node, {"LeftHand", "RightHand"});
  v.state("targetDevice", targetDevice);
  v.state("spawnedHandModel", spawnedHandModel);
  v.state("handAnimator", handAnimator);
  v.state("WakeUp", WakeUp);
}
