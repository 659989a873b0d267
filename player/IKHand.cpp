/*
 * Blends one hand's goal between the tracked pose and a grip pose by a weight that moves a little
 * each pass.
 */
#include "player/IKHand.h"

#include "player/AnimatedHand.h"

#include <algorithm>

void IKHand::step(float dt, engine::Log* log) {
  hand.Map(true, log);
  const HandIKSource* interactor = zovInteractor.get();
  if (interactor && animatedHand) {
    // With dt 0.002 and swapSpeed 0.01 the rate is 0.2, so a full blend takes five passes.
    const float rate = swapSpeed > 0 ? dt / swapSpeed : 1.0f;
    if (engine::Transform* target = interactor->ikTarget()) {
      if (!fixedIKSet) {
        localRotation = target->localRotation();
        localPosition = target->localPosition();
        if (engine::Transform* parent = target->parent()) sourceIKGrabbedParent = parent;
      }
      fixedIKWeight = animatedHand->handposeAvailable ? fixedIKWeight + rate : 1.0f;
      fixedIKSet = true;
    } else {
      fixedIKSet = false;
      fixedIKWeight -= rate;
    }
  }
  // The steps above may overshoot: 0.9 + 0.2 gives 1.1, cut to 1 here.
  fixedIKWeight = std::clamp(fixedIKWeight, 0.0f, 1.0f);
  // Recomputed every pass because the parent may move.
  if (const engine::Transform* parent = sourceIKGrabbedParent.get())
    fixedHandIK = {parent->transformPoint(localPosition), parent->rotation() * localRotation};
  unfixedHandIK = hand.Mapped(unfixedHandIK);
  handIK.Interpolate(unfixedHandIK, fixedHandIK, fixedIKWeight);
}
