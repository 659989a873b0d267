#pragma once
// UIPointer: one hand's pointing at menus. Its ray starts at `rayOrigin` (the controller
// target, the tracked pose; none: this object) and runs along that object's forward axis; the
// hand's trigger presses (down at `pressThreshold`, up again below `releaseThreshold`). Its
// touch point is `touchPoint` (the physical fingertip, say; none: this object). Both follow the shared pointer
// rules (PointerRules.h); the UISystem runs them once per frame after the per-frame callbacks.
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/ui/PointerRules.h"

#include <vector>

namespace engine {

class XRDevice;

enum class PointerHand : int { Left = 0, Right = 1 };

class UIPointer final : public Component {
  ZOV_COMPONENT(UIPointer)
 public:
  void visit(FieldVisitor& v) override;
  void onDisable() override { release(); }

  // One frame of pointing at `canvases` (device: the XR device, or null: no trigger, no ray).
  void updatePointers(const std::vector<Canvas*>& canvases, const XRDevice* device);
  // Lets go of everything without clicks (the pointer was switched off).
  void release();
  const PointerState& rayState() const { return ray_; }
  const PointerState& touchState() const { return touch_; }

  // --- designer-set ---
  PointerHand hand = PointerHand::Right;
  bool rayEnabled = true;
  Ref<Transform> rayOrigin;         // none: this object
  float rayLength = 3.0f;           // m
  bool touchEnabled = true;
  Ref<Transform> touchPoint;        // none: this object
  float touchRadius = 0.01f;        // m
  float pressThreshold = 0.7f;      // trigger 0..1
  float releaseThreshold = 0.3f;    // trigger 0..1

 private:
  PointerState ray_, touch_;
  // --- run-time state (reflected) ---
  bool triggerHeld = false;
  bool rayOnCanvas = false;
  Vec3 rayHit{};
};

}  // namespace engine
