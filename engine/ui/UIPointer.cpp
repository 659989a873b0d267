/*
 * Turns one hand's device state and transforms into two pointer samples per frame, a ray and a
 * touch, and passes each to the shared pointer rules with its own persistent state. The ray's
 * outcome is copied into reflected fields for display. Disabling the component feeds both states
 * an inactive sample.
 */
#include "engine/ui/UIPointer.h"

#include "engine/scene/FieldVisitor.h"
#include "engine/xr/XRDevice.h"

namespace engine {

void UIPointer::visit(FieldVisitor& v) {
  v.field("hand", hand, {"Left", "Right"});
  v.field("rayEnabled", rayEnabled);
  v.field("rayOrigin", rayOrigin);
  v.field("rayLength", rayLength);
  v.field("touchEnabled", touchEnabled);
  v.field("touchPoint", touchPoint);
  v.field("touchRadius", touchRadius);
  v.field("pressThreshold", pressThreshold);
  v.field("releaseThreshold", releaseThreshold);
  v.state("triggerHeld", triggerHeld);
  v.state("rayOnCanvas", rayOnCanvas);
  v.state("rayHit", rayHit);
}

void UIPointer::updatePointers(const std::vector<Canvas*>& canvases, const XRDevice* device) {
  const XRControllerState* c = device ? &device->state().hands[static_cast<int>(hand)] : nullptr;
  const float trigger = c ? c->trigger : 0.0f;
  // Two thresholds stop a trigger resting near one value from flickering: with the defaults, 0.5
  // keeps a press going but cannot start one. Without a device the trigger reads 0.
  triggerHeld = triggerHeld ? trigger >= releaseThreshold : trigger >= pressThreshold;

  PointerSample r;
  r.kind = PointerKind::Ray;
  // The ray needs a connected controller with a valid pose, whereas the touch below depends on its
  // switch alone and works without a device.
  r.active = rayEnabled && c && c->connected && c->poseValid;
  const Transform* from = rayOrigin.get();
  r.origin = (from ? *from : transform()).position();
  r.direction = (from ? *from : transform()).forward();
  r.maxDistance = rayLength;
  r.pressed = triggerHeld;
  updatePointer(ray_, r, canvases);
  rayOnCanvas = ray_.onCanvas;
  rayHit = ray_.hit;

  PointerSample t;
  t.kind = PointerKind::Touch;
  t.active = touchEnabled;
  const Transform* tip = touchPoint.get();
  t.origin = (tip ? *tip : transform()).position();
  t.radius = touchRadius;
  updatePointer(touch_, t, canvases);
}

void UIPointer::release() {
  PointerSample off;
  // The states must go through updatePointer rather than be reset, so that a held element gets the
  // chance to be let go.
  off.active = false;
  updatePointer(ray_, off, {});
  updatePointer(touch_, off, {});
  rayOnCanvas = false;
}

}  // namespace engine
