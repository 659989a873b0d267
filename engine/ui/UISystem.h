#pragma once
// UISystem: runs the pointers once per frame, after the per-frame callbacks (its animate hook),
// so menus see this frame's hand poses and events from menus reach components before the next
// frame: every enabled UIPointer, then the screen pointer (the viewer's mouse), then every
// element's hovered/pressed read-out. Headless runs keep all of it, so tests and timelines drive
// menus exactly as the viewer does.
#include "engine/math/Vec3.h"
#include "engine/runtime/WorldSystem.h"
#include "engine/ui/PointerRules.h"

#include <cstdint>
#include <vector>

namespace engine {

class World;
class Canvas;
class UIElement;
class UIPointer;

class UISystem final : public WorldSystem {
 public:
  explicit UISystem(World& world) : world_(world) {}
  static UISystem* get(World& w);

  void animate(float deltaTime) override;

  // The desktop mouse for the next frames: a ray (world, unit direction) and its button.
  void setScreenPointer(const Vec3& origin, const Vec3& direction, bool pressed, float maxDistance = 20.0f);
  // No mouse over the view: lets go without a click.
  void clearScreenPointer();
  const PointerState& screenPointer() const { return screen_; }

  // Every active, enabled canvas, in draw order (sortingOrder, then creation).
  void canvases(std::vector<Canvas*>& out) const;

 private:
  World& world_;
  PointerSample screenSample_;
  PointerState screen_;
  // Every canvas and pointer, active or not, refreshed only when objects are made or freed
  // (so steady frames allocate nothing); the per-frame lists filter them.
  uint64_t seenChanges_ = 0;
  std::vector<Canvas*> allCanvases_;
  std::vector<UIPointer*> allPointers_;
  std::vector<Canvas*> canvases_;
  std::vector<UIPointer*> pointers_;
  std::vector<UIElement*> elements_;
};

}  // namespace engine
