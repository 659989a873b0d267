/*
 * Drives the menu pointers each frame. Cached lists of canvases and pointers are filtered down to
 * the enabled ones, the canvases are sorted, the hand pointers and then the screen pointer run
 * against them, and finally the pointer states are folded into each element's hovered and pressed
 * flags. The screen sample is set from outside and stays in force until it is replaced or cleared.
 */
#include "engine/ui/UISystem.h"

#include "engine/runtime/World.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UIPointer.h"
#include "engine/xr/XRSystem.h"

#include <utility>

namespace engine {

UISystem* UISystem::get(World& w) { return w.system<UISystem>(); }

void UISystem::setScreenPointer(const Vec3& origin, const Vec3& direction, bool pressed, float maxDistance) {
  screenSample_.kind = PointerKind::Ray;
  screenSample_.active = true;
  screenSample_.origin = origin;
  // Unit length makes maxDistance a world distance along the ray.
  screenSample_.direction = direction.normalized();
  screenSample_.maxDistance = maxDistance;
  screenSample_.pressed = pressed;
}

// Only marks the sample; the pointer lets go in the next animate.
void UISystem::clearScreenPointer() { screenSample_.active = false; }

namespace {
// Insertion sort by sortingOrder: stable, and unlike std::stable_sort it never allocates.
void sortCanvases(std::vector<Canvas*>& out, size_t first) {
  // The strict comparison keeps canvases of equal order as found, and entries before `first` are
  // never moved.
  for (size_t i = first + 1; i < out.size(); ++i)
    for (size_t j = i; j > first && out[j - 1]->sortingOrder > out[j]->sortingOrder; --j) std::swap(out[j - 1], out[j]);
}
}  // namespace

void UISystem::canvases(std::vector<Canvas*>& out) const {
  // The results are appended, so whatever the caller already had in `out` keeps its place.
  const size_t first = out.size();
  world_.scene().findObjectsOfType(out);
  sortCanvases(out, first);
}

void UISystem::animate(float) {
  // The cached raw pointers are only good while no object is made or freed, so this check must
  // come before they are used.
  if (ObjectSlots::changes() != seenChanges_) {
    seenChanges_ = ObjectSlots::changes();
    allCanvases_.clear();
    allPointers_.clear();
    // Inactive objects are included because enabling one later need not change the object count;
    // the filters below pick it up that frame.
    world_.scene().findObjectsOfType(allCanvases_, true);
    world_.scene().findObjectsOfType(allPointers_, true);
  }
  canvases_.clear();
  for (Canvas* c : allCanvases_)
    if (c->isActiveAndEnabled()) canvases_.push_back(c);
  sortCanvases(canvases_, 0);
  pointers_.clear();
  for (UIPointer* p : allPointers_)
    if (p->isActiveAndEnabled()) pointers_.push_back(p);
  const XRDevice* device = XRSystem::device(world_);
  for (UIPointer* p : pointers_) p->updatePointers(canvases_, device);
  updatePointer(screen_, screenSample_, canvases_);

  // Gathered after the pointers ran, so elements are listed as the pointer events left them.
  elements_.clear();
  for (const Canvas* c : canvases_) c->elements(elements_);
  for (UIElement* e : elements_) {
    // One pointer is enough to set a flag, and both are written for each listed element, so old
    // values clear once the last pointer leaves.
    bool hover = screen_.hovered == e, down = screen_.down == e;
    for (const UIPointer* p : pointers_) {
      hover = hover || p->rayState().hovered == e || p->touchState().hovered == e;
      down = down || p->rayState().down == e || p->touchState().down == e;
    }
    e->setPointerState(hover, down);
  }
}

}  // namespace engine
