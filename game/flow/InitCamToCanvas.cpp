/*
 * Hands the head to the canvas once; if either is absent, nothing is set or retried.
 */
#include "game/flow/InitCamToCanvas.h"

#include "engine/ui/Canvas.h"
#include "game/flow/FlowLookup.h"

void InitCamToCanvas::onFirstUpdate() {
  engine::Canvas* canvas = gameObject().getComponent<engine::Canvas>();
  engine::Transform* head = headTransform(scene());
  if (canvas && head) canvas->eventCamera = head;
}
